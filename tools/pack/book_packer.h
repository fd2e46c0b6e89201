// The book side of the content build: from a book source tree to what the content server serves
// under its "upload/" folder.
//
// Source tree:
//   app.json               the catalogue as the app reads it (BookUpdateManager, the lobby): any
//                          JSON object; every book entry of "books" (objects with "id") names its
//                          resource list "res": "/upload/books/<id>/res.json", and may name a
//                          "cover": "/upload/books/<id>/<file>"
//   book-tag-list.json     the tags (any JSON object)
//   <id>/...               each book's files (pictures, sounds, its story document...)
//
// Output (--cdn-out DIR), laid out as the content server serves it:
//   upload/book-app/app.json, upload/book-app/book-tag-list.json      (as given, checked to parse)
//   upload/books/<id>/<file>                                           every file of the book
//   upload/books/<id>/res.json   the book's resource list: {"r1": {"uri", "md5", "size", "sort_id"},
//                                ...}, one entry per file (the cover excepted: the lobby shows it
//                                through the image cache), "story.json" first, then by name
//
// Deterministic: sorted files, fixed JSON layout. On any error nothing in the output is touched;
// otherwise files that changed are replaced and files the build no longer makes are removed.
#pragma once

#include <string>
#include <vector>

#include "tools/pack/content_packer.h"

namespace pack {

struct BookPackOptions {
  std::string source;
  std::string out;  // the content server's root for this content version (holds "upload/")
  bool dryRun = false;
};

PackResult PackBooks(const BookPackOptions& options);

}  // namespace pack
