// The content build: from a content source tree to what the hot-update server serves for one
// platform, and the packaged content the app ships for its first run.
//
// Source tree:
//   content.json                 the module list and versions (below)
//   scripts/<Top>/...            Lua scripts (".lua", scrambled), schemas (".pb") and JSON (".json");
//                                one script bundle per top-level folder, "<top>.brelpak" (lower-case);
//                                a top-level file "<Name>.lua" makes a bundle "<name>.brelpak" of its own
//   assets/<project>/<kind>/...  assets; one bundle "<project>_<kind>.brelpak" per kind folder, its
//                                entries "assets/resproject/<project>/resources/<path>" (lower-case);
//                                ".spriteatlas" files are listed in "spriteAtlas.txt"
//
// content.json:
//   {
//     "version": {"resVersion": "1.0.0", "netVersion": "1", "shareVersion": "1", "clearCache": "1"},
//     "modules": [
//       {"id": 1, "loadscene": "Lobby", "luapackage": "package_lobby",
//        "scripts": ["FrameWork", "LuaMain", "package_lobby"],      // top-level script names
//        "assets": ["lobby_ui", "lobby_texture"]}                   // asset bundles, without extension
//     ],
//     "packaged": [1]              // modules whose files the app ships (default: module 1), and
//                                  // single bundles ("framework.brelpak") it ships besides
//   }
//
// Output (--out), the platform folder of the server:
//   files.txt, version.json, gamelist.json, spriteAtlas.txt, and <platform>/<bundle>.brelpak;
//   with a signing key (--sign-key), each of the four manifests gets its detached Ed25519
//   signature beside it ("files.txt.sig"...; content/ManifestSignature.h)
// Packaged content (--app-content), laid out as the first-run extraction reads it:
//   <platform>/files.txt and <platform>/<platform>/<bundle>.brelpak for the packaged modules' files
//
// Everything is deterministic: sorted entries and lines, fixed zip timestamps, fixed JSON key order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pack {

struct PackOptions {
  std::string source;
  std::string out;
  std::string appContent;  // empty: not written
  std::string platform = "Android";
  std::u16string key;   // scrambling key (16 ASCII characters)
  std::u16string head;  // scrambling head (3 characters)
  std::string signKey;  // Ed25519 private key text (PEM or base64); empty: the manifests are not signed
  bool dryRun = false;
};

struct FileChange {
  enum Kind { Added, Changed, Removed, Unchanged } kind;
  std::string path;  // relative to its output folder, with the folder's label ("out:", "app:")
};

struct PackResult {
  bool ok = false;
  std::string error;
  std::vector<FileChange> changes;  // sorted by path
  int Count(FileChange::Kind k) const;
};

// Builds everything into a staging folder, compares it with what the output folders hold, and
// (unless dryRun) moves the changed files into place and removes the files the build no longer
// makes. On any error nothing in the output folders is touched.
PackResult Pack(const PackOptions& options);

}  // namespace pack
