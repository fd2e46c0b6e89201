// The first-run extraction: the content shipped in the app package is copied into the writable
// folder once, so that the first diff against the server only downloads what changed since the
// app was built.
//
// The packaged manifest is AppContentPath() + OsDir + "/files.txt" (the lines of "files.txt");
// each line's file is copied from AppContentPath() + OsDir + "/" + its path to DataPath + its path,
// and its MD5 is stored under its name. The marker of a finished extraction is the packaged
// manifest's copy at DataPath + "files.txt".
//
// Safe against a kill at any point: each file is written under a temporary name and renamed into
// place only when whole, its MD5 is stored only after that (and only when the copy's bytes have
// that MD5), the store is saved, and the marker is written last (also through a temporary name).
// A run killed before the marker starts over from an empty writable folder. Paths that are
// absolute, hold "..", or would leave the writable folder are refused with a log line; nothing is
// written outside DataPath. Main thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "update/PackagedContent.h"

namespace update {

class FirstRunExtraction {
 public:
  static constexpr const char* kTempSuffix = ".extract";

  FirstRunExtraction();

  // The writable folder exists and holds the marker.
  bool AlreadyDone() const;
  // The app package has a manifest.
  bool PackageHasContent();

  // Empties the writable folder (it is made again) and reads the packaged manifest. False (logged)
  // when the manifest cannot be read; nothing is copied then.
  bool Begin();
  // Copies files until `budgetSeconds` of work are spent (at least one file); true while files are
  // left.
  bool CopySome(double budgetSeconds);
  bool HasMore() const { return next_ < lines_.size(); }
  // Saves the store, then writes the marker. False (logged) when the marker cannot be written.
  bool Finish();

  // What the run did.
  size_t copied() const { return copied_; }
  size_t refused() const { return refused_; }
  size_t failed() const { return failed_; }
  size_t total() const { return lines_.size(); }

  const std::string& dataPath() const { return dataPath_; }
  const std::string& markerPath() const { return markerPath_; }

 private:
  struct Line {
    std::string path;  // field 1, "/Android/name"
    std::string md5;
  };
  void CopyLine(const Line& line);

  std::string dataPath_, markerPath_, packagedManifest_;
  PackagedContent package_;
  std::string manifestText_;
  std::vector<Line> lines_;
  size_t next_ = 0;
  size_t copied_ = 0, refused_ = 0, failed_ = 0;
};

}  // namespace update
