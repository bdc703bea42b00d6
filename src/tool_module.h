// How a tool module hands its tool classes to the registry.
//
// A tool module is a shared library in the tools/ tree. Its source declares
// the tool classes it contains, once, at the end of the file:
//
//   CORVALEN_TOOL_MODULE(BeamFootprintTool)
//
// The build wraps each module in a Qt plugin (interface id below, metadata
// readable before any of the module's code runs) whose tool_classes()
// returns those declarations.
#pragma once

#include <QtPlugin>
#include <memory>
#include <string>
#include <vector>

#include "base_tool.h"

namespace corvalen {

// One tool class as the registry and the shell see it: its declared name, its
// class attributes, and a factory that constructs it on a panel.
struct ToolClass {
  using Factory = std::unique_ptr<BaseTool> (*)(QWidget* panel, const Theme& theme);

  std::string declared_name;
  ToolAttributes attributes;
  Factory create = nullptr;
  const void* identity = nullptr;  // the same for every declaration of one class

  const std::string& NAME() const { return attributes.NAME; }
  const std::string& CATEGORY() const { return attributes.CATEGORY; }
  const std::string& DESCRIPTION() const { return attributes.DESCRIPTION; }
};

using ToolClassList = std::vector<ToolClass>;

template <class T>
ToolClass tool_class(const char* declared_name) {
  static_assert(std::is_base_of_v<BaseTool, T> && !std::is_same_v<BaseTool, T>,
                "a tool module declares classes derived from BaseTool");
  static const char identity = 0;
  return ToolClass{declared_name, ToolAttributes::of<T>(),
                   [](QWidget* panel, const Theme& theme) -> std::unique_ptr<BaseTool> {
                     return BaseTool::create<T>(panel, theme);
                   },
                   &identity};
}

class ToolModule {
 public:
  virtual ~ToolModule() = default;
  virtual ToolClassList tool_classes() const = 0;
};

}  // namespace corvalen

#define CORVALEN_TOOL_MODULE_IID "com.corvalen.tools.ToolModule/1.0"
Q_DECLARE_INTERFACE(corvalen::ToolModule, CORVALEN_TOOL_MODULE_IID)

// ---- Declaring the tool classes of a module ----
#define CORVALEN_TM_CLASS(T) ::corvalen::tool_class<T>(#T),
#define CORVALEN_TM_EXPAND(x) x
#define CORVALEN_TM_1(a) CORVALEN_TM_CLASS(a)
#define CORVALEN_TM_2(a, ...) CORVALEN_TM_CLASS(a) CORVALEN_TM_EXPAND(CORVALEN_TM_1(__VA_ARGS__))
#define CORVALEN_TM_3(a, ...) CORVALEN_TM_CLASS(a) CORVALEN_TM_EXPAND(CORVALEN_TM_2(__VA_ARGS__))
#define CORVALEN_TM_4(a, ...) CORVALEN_TM_CLASS(a) CORVALEN_TM_EXPAND(CORVALEN_TM_3(__VA_ARGS__))
#define CORVALEN_TM_5(a, ...) CORVALEN_TM_CLASS(a) CORVALEN_TM_EXPAND(CORVALEN_TM_4(__VA_ARGS__))
#define CORVALEN_TM_6(a, ...) CORVALEN_TM_CLASS(a) CORVALEN_TM_EXPAND(CORVALEN_TM_5(__VA_ARGS__))
#define CORVALEN_TM_7(a, ...) CORVALEN_TM_CLASS(a) CORVALEN_TM_EXPAND(CORVALEN_TM_6(__VA_ARGS__))
#define CORVALEN_TM_8(a, ...) CORVALEN_TM_CLASS(a) CORVALEN_TM_EXPAND(CORVALEN_TM_7(__VA_ARGS__))
#define CORVALEN_TM_PICK(_1, _2, _3, _4, _5, _6, _7, _8, NAME, ...) NAME
#define CORVALEN_TM_ALL(...)                                                                          \
  CORVALEN_TM_EXPAND(CORVALEN_TM_PICK(__VA_ARGS__, CORVALEN_TM_8, CORVALEN_TM_7, CORVALEN_TM_6,       \
                                      CORVALEN_TM_5, CORVALEN_TM_4, CORVALEN_TM_3, CORVALEN_TM_2,     \
                                      CORVALEN_TM_1)(__VA_ARGS__))

// The module's entry (its name is set per module by the build). With no
// arguments the module declares no tool class.
#define CORVALEN_TOOL_MODULE(...) \
  ::corvalen::ToolClassList CORVALEN_MODULE_ENTRY() { return {__VA_OPT__(CORVALEN_TM_ALL(__VA_ARGS__))}; }
