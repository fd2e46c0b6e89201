#include "web/BlockingHttp.h"

#include <curl/curl.h>

#include <mutex>

namespace web::blocking {

namespace {

size_t Collect(char* p, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(p, size * n);
  return size * n;
}

size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cancelled = static_cast<const std::function<bool()>*>(user);
  return (*cancelled && (*cancelled)()) ? 1 : 0;
}

const char* ReasonPhrase(long status) {
  switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Request Entity Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Server Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Error";
  }
}

std::string HostOf(const std::string& url) {
  CURLU* u = curl_url();
  std::string host;
  char* h = nullptr;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK && curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK)
    host = h;
  curl_free(h);
  curl_url_cleanup(u);
  return host;
}

// The platform's short wording of a transport failure.
std::string Message(CURLcode code, const std::string& url) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: return "The remote name could not be resolved: '" + HostOf(url) + "'";
    case CURLE_COULDNT_CONNECT: return "Unable to connect to the remote server";
    case CURLE_OPERATION_TIMEDOUT: return "The operation has timed out";
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return "Invalid URI: The format of the URI could not be determined.";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR: return "The SSL connection could not be established";
    case CURLE_ABORTED_BY_CALLBACK: return "The request was aborted: The request was canceled.";
    default: return "The underlying connection was closed: An unexpected error occurred on a receive.";
  }
}

}  // namespace

Outcome Perform(const Request& r) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  Outcome out;
  CURL* c = curl_easy_init();
  if (!c) {
    out.message = "Out of memory";
    out.description = "WebException: curl_easy_init failed";
    out.bodyNotSent = true;
    return out;
  }
  char errbuf[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;
  if (!r.contentType.empty()) headers = curl_slist_append(headers, ("Content-Type: " + r.contentType).c_str());
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(c, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 50L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  if (timeoutMs > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
  if (r.noProxy) curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  if (r.readResponse) {
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &out.body);
  } else {
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Discard);
  }
  if (r.cancelled) {
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &r.cancelled);
  }
  static const char kEmpty[] = "";
  const size_t bodySize = r.body ? r.body->size() : 0;
  if (r.method == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodySize));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS,
                     bodySize ? reinterpret_cast<const char*>(r.body->data()) : kEmpty);
  } else {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  }

  const CURLcode code = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.status);
  curl_off_t uploaded = 0, connectTime = 0;
  curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &uploaded);
  curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connectTime);
  if (code != CURLE_OK) {
    out.message = Message(code, r.url);
    std::string detail = *errbuf ? errbuf : curl_easy_strerror(code);
    out.description = "WebException: " + out.message + " (" + detail + ")\n   at " + r.method + " " + r.url;
    // Before the connection stood, or with part of the body unsent, the body stream failed.
    out.bodyNotSent = connectTime == 0 || static_cast<size_t>(uploaded) < bodySize;
  } else if (out.status >= 400) {
    out.message = "The remote server returned an error: (" + std::to_string(out.status) + ") " +
                  ReasonPhrase(out.status) + ".";
    out.description = "WebException: " + out.message + "\n   at " + r.method + " " + r.url;
  } else {
    out.ok = true;
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(c);
  return out;
}

}  // namespace web::blocking
