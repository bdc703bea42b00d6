// A survey day's HSX files checked against each other: what their headers
// set up (devices, lever arms, units, survey limits, geodesy, vessel, sonar
// settings) and how their times follow one another. Widget-free: the facts
// of each file are taken on the worker thread that read it, the comparison
// once every file is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hsx_analyzer/hsx_reader.h"

namespace corvalen::hsx {

// One compared setting of a file's header.
struct HeaderItem {
  std::string group;  // the kind of setting, as the "identical" line names it ("offsets")
  std::string key;    // the same in every file for the same setting
  std::string label;  // as this file names it: Device 2 "MBES" offset 3 forward
  std::string value;  // as written in the comparison's lines
  std::string unit;   // empty when the value has none
  std::optional<double> number;  // numbers compare by value, not by text
  std::string same;  // equal for equal values: made with the file's facts, so that comparing only looks
};

// What a day's comparison needs of one file.
struct FileFacts {
  std::string name;  // the file's base name
  bool read = true;  // false: the file could not be read, only its name is known
  std::vector<HeaderItem> items;
  std::optional<std::string> date;  // the TND date as written (mm/dd/yyyy)
  std::optional<double> start;      // Data Start and End, seconds past midnight of the date
  std::optional<double> end;
};

// The label of SNR setting i of a sonar, as the report names it.
using SnrLabel = std::string (*)(std::int64_t sonar_id, std::size_t i);

// The facts of a file read by parse_hsx. `unit` is the offsets' short unit ("m").
FileFacts file_facts(const Summary& summary, std::string name, const std::string& unit, SnrLabel snr_label);

// The comparison of a day's files.
struct Consistency {
  std::vector<std::string> lines;  // the report section
  // Per file, in the order given (empty for a file without facts): the
  // number of header settings that differ from the reference, and the
  // seconds from the end of the file before it in time to its start
  // (negative for an overlap; empty for the first file and untimed ones).
  std::vector<std::optional<std::int64_t>> differs;
  std::vector<std::optional<double>> gap_before;
  // Per file: the file (its index) it follows after a gap over the threshold.
  std::vector<std::optional<std::size_t>> long_gap_after;
};

// Compares the files (those not read are named, not compared). The
// reference of each setting is the value most files share, the earliest
// file's on a tie; gaps longer than gap_threshold seconds are listed.
Consistency compare_files(const std::vector<const FileFacts*>& files, double gap_threshold);

// Days since 1970-01-01 of a date written mm/dd/yyyy; nullopt for any
// other text.
std::optional<std::int64_t> day_number(std::string_view date);

}  // namespace corvalen::hsx
