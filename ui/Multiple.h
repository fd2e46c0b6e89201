// The shell's built-in texts: what it shows before the scripts and their language files exist
// (start-up, the content update, maintenance). Each key holds two variants joined by "|"; the one
// after the bar is the one shown. Main thread (filled once at start-up, read afterwards).
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace ui {

class Multiple {
 public:
  Multiple() = delete;

  // Key (case-sensitive) -> stored value ("variant|variant").
  static inline std::map<std::string, std::string, std::less<>> valueDic;
  static inline bool Inited = false;

  // Fills the table once; later calls do nothing.
  static void InitValueDic();
  // The variant after the "|"; the empty text for a key not in the table (also before InitValueDic).
  static std::string GetTextByKey(std::string_view key);

  // Empties the table (tests; a fresh process starts this way).
  static void ResetForTests();
};

}  // namespace ui
