// UTF-8 text as a QString: the one conversion from the code's text to Qt's.
#pragma once

#include <QString>
#include <string_view>

namespace corvalen {

inline QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace corvalen
