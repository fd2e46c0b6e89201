// The engine's web requests: one handle per HTTP (or file://) request, sent with SendWebRequest()
// and driven by libcurl's multi interface once per frame on the main thread, so any number of
// requests run at once and the main thread never blocks.
//
//   auto req = eng::WebRequest::Get("http://127.0.0.1:8080/a.json");
//   req->SetTimeout(5);
//   auto op = req->SendWebRequest();
//   co_await op;                                  // in a routine; or poll op->isDone() per frame
//   if (req->isNetworkError() || req->isHttpError()) ... req->error() ...
//   else use(req->downloadHandler()->text());
//
// Outcome (result()): Success; ConnectionError (no connection, name not resolved, time-out, a
// malformed URL, a reply that is not HTTP, a body shorter or longer than its announced length,
// an aborted request); ProtocolError (the server answered with a status of 400 or more);
// DataProcessingError (the body arrived but the download handler could not use it: not an image,
// not audio). isNetworkError() is ConnectionError, isHttpError() is ProtocolError, error() says what
// happened in words.
//
// Pumping: the first SendWebRequest registers a FrameStart hook on eng::Engine::Current() (and again
// on a later engine when the first one is gone); WebRequest::Pump() drives everything by hand where
// no engine runs. Everything here is main-thread only.
//
// Settings: SetMaxConnectionsPerServer (per host and port; 2 until the start-up raises it),
// SetCaBundle (trust anchors for TLS; server certificates are always verified), SetFrameBudgetMs
// (receive work per frame, so that big downloads never make one long frame).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/async_operation.h"
#include "engine/media/audio_clip.h"
#include "engine/media/texture2d.h"
#include "engine/value.h"

namespace eng {

class WebRequest;
class WavDecoder;

// ---- download handlers: where the response body goes ----

class DownloadHandler {
 public:
  virtual ~DownloadHandler();

  // The body bytes received so far.
  const Bytes& data() const { return data_; }
  // The body as UTF-8 text (a leading byte-order mark dropped).
  std::string text() const;
  bool isDone() const { return done_; }
  // Why the handler could not use the body (empty when it could).
  const std::string& error() const { return error_; }

  // Called by the request, on the main thread, as the body arrives and when it is complete.
  // Complete() returns false (with error() set) when the body is unusable.
  virtual void ReceiveData(std::span<const uint8_t> bytes);
  virtual bool Complete();

 protected:
  friend class WebRequest;
  Bytes data_;
  bool done_ = false;
  std::string error_;
};

class DownloadHandlerBuffer : public DownloadHandler {};

// Decodes the body (PNG or JPEG) into a texture when the request completes.
class DownloadHandlerTexture : public DownloadHandler {
 public:
  explicit DownloadHandlerTexture(bool readable = true) : readable_(readable) {}
  // The decoded texture; null until the request completed, or when the body was not an image.
  std::shared_ptr<Texture2D> texture() const { return texture_; }
  bool Complete() override;

 private:
  bool readable_;
  std::shared_ptr<Texture2D> texture_;
};

// Decodes the body into a sound clip (WAV; other encodings are refused with an error).
// streamAudio: the clip exists as soon as the header has arrived and grows while the rest arrives.
// compressed: the clip also keeps the encoded bytes (loadType CompressedInMemory unless streamed).
class DownloadHandlerAudioClip : public DownloadHandler {
 public:
  DownloadHandlerAudioClip(std::string url, AudioType type);
  ~DownloadHandlerAudioClip() override;
  bool compressed = false;
  bool streamAudio = false;

  AudioType audioType() const { return type_; }
  // Null until available (see above), or when the body was not audio.
  std::shared_ptr<AudioClip> audioClip() const { return clip_; }

  void ReceiveData(std::span<const uint8_t> bytes) override;
  bool Complete() override;

 private:
  bool Refuse(const std::string& why);
  std::string name_;
  AudioType type_;
  std::unique_ptr<WavDecoder> stream_;
  bool streamFailed_ = false;
  std::shared_ptr<AudioClip> clip_;
};

// ---- upload: a raw body, or form sections ----

class UploadHandler {
 public:
  virtual ~UploadHandler() = default;
  const Bytes& data() const { return data_; }
  // Sent as the Content-Type header unless the request names one; empty means
  // "application/octet-stream".
  std::string contentType;

 protected:
  Bytes data_;
};

class UploadHandlerRaw : public UploadHandler {
 public:
  explicit UploadHandlerRaw(Bytes data) { data_ = std::move(data); }
};

// One section of a multipart/form-data body: a named field, or a file part when fileName is set.
struct MultipartFormSection {
  std::string name;
  Bytes data;
  std::string fileName;     // set for file parts
  std::string contentType;  // empty: none for fields, "application/octet-stream" for files
};
MultipartFormSection MultipartFormDataSection(std::string name, std::string_view text, std::string contentType = {});
MultipartFormSection MultipartFormFileSection(std::string name, Bytes data, std::string fileName,
                                              std::string contentType = {});

// ---- the request ----

enum class WebRequestResult { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };
const char* WebRequestResultName(WebRequestResult r);

class WebRequestAsyncOperation : public AsyncOperation {
 public:
  explicit WebRequestAsyncOperation(std::shared_ptr<WebRequest> request) : webRequest(std::move(request)) {}
  std::shared_ptr<WebRequest> webRequest;
};

using HeaderList = std::vector<std::pair<std::string, std::string>>;

class WebRequest : public std::enable_shared_from_this<WebRequest> {
 public:
  // A request with no handlers; add them with SetDownloadHandler / SetUploadHandler.
  static std::shared_ptr<WebRequest> Create(std::string url, std::string method = "GET");

  // Ready-made requests; each has a buffering download handler unless said otherwise.
  static std::shared_ptr<WebRequest> Get(std::string url);
  static std::shared_ptr<WebRequest> Head(std::string url);
  static std::shared_ptr<WebRequest> Delete(std::string url);  // no download handler
  // multipart/form-data body built from the sections.
  static std::shared_ptr<WebRequest> Post(std::string url, std::vector<MultipartFormSection> sections);
  // application/x-www-form-urlencoded body from the fields, in order.
  static std::shared_ptr<WebRequest> PostForm(std::string url, const HeaderList& fields);
  // A raw body with its content type.
  static std::shared_ptr<WebRequest> Post(std::string url, std::string_view body, std::string contentType);
  static std::shared_ptr<WebRequest> Put(std::string url, Bytes body);
  // Texture and audio downloads.
  static std::shared_ptr<WebRequest> GetTexture(std::string url, bool nonReadable = false);
  static std::shared_ptr<WebRequest> GetAudioClip(std::string url, AudioType type);

  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  const std::string& url() const { return url_; }
  void SetUrl(std::string url);
  const std::string& method() const { return method_; }
  void SetMethod(std::string method);

  // Request headers; setting a name again replaces its value (names compare without case).
  void SetRequestHeader(const std::string& name, const std::string& value);
  std::string GetRequestHeader(const std::string& name) const;
  const HeaderList& requestHeaders() const { return requestHeaders_; }

  const std::shared_ptr<DownloadHandler>& downloadHandler() const { return download_; }
  void SetDownloadHandler(std::shared_ptr<DownloadHandler> h);
  const std::shared_ptr<UploadHandler>& uploadHandler() const { return upload_; }
  void SetUploadHandler(std::shared_ptr<UploadHandler> h);
  void SetFormSections(std::vector<MultipartFormSection> sections);
  const std::vector<MultipartFormSection>& formSections() const { return sections_; }

  // Whole-request time-out; 0 means none.
  int timeout() const { return static_cast<int>(timeoutMs_ / 1000); }
  void SetTimeout(int seconds) { SetTimeoutMs(seconds > 0 ? int64_t{seconds} * 1000 : 0); }
  int64_t timeoutMs() const { return timeoutMs_; }
  void SetTimeoutMs(int64_t ms);
  // With a body, ask the server with "Expect: 100-continue" before sending it (default on).
  bool useHttpContinue() const { return useHttpContinue_; }
  void SetUseHttpContinue(bool on);
  int redirectLimit() const { return redirectLimit_; }
  void SetRedirectLimit(int n);

  // Starts the request. Sending twice logs an error and returns the first operation.
  std::shared_ptr<WebRequestAsyncOperation> SendWebRequest();
  // Stops a running request: ConnectionError "Request aborted".
  void Abort();
  // Aborts if running and releases the handlers; the request reads as released afterwards.
  void Dispose();
  bool isDisposed() const { return disposed_; }

  bool isDone() const { return result_ != WebRequestResult::InProgress; }
  bool isSent() const { return sent_; }
  WebRequestResult result() const { return result_; }
  bool isNetworkError() const { return result_ == WebRequestResult::ConnectionError; }
  bool isHttpError() const { return result_ == WebRequestResult::ProtocolError; }
  const std::string& error() const { return error_; }
  int64_t responseCode() const { return responseCode_; }
  std::string GetResponseHeader(const std::string& name) const;
  const std::map<std::string, std::string>& responseHeaders() const { return responseHeaders_; }
  uint64_t downloadedBytes() const { return downloadedBytes_; }
  uint64_t uploadedBytes() const { return uploadedBytes_; }
  float downloadProgress() const;

  // ---- process-wide ----
  static void SetMaxConnectionsPerServer(int n);
  static int maxConnectionsPerServer();
  static void SetCaBundle(std::string path);
  // Receive work per pump (4 ms); transfers that would go past it wait for the next frame. 0: none.
  static void SetFrameBudgetMs(double ms);
  static double frameBudgetMs();
  static size_t activeRequestCount();
  // One round of network work for every running request; finished ones complete here.
  static void Pump();
  // Aborts every running request (tests, shutdown).
  static void AbortAll();
  // Closes the kept-alive connections when no request runs; false (nothing closed) otherwise.
  static bool CloseIdleConnections();

  struct Transfer;  // the libcurl side, in web_request.cpp

 private:
  WebRequest(std::string url, std::string method);
  void Finish(WebRequestResult result, std::string error);
  void OnTransferDone(int curlCode);
  friend struct Transfer;
  friend class WebPump;

  std::string url_, method_, scheme_;
  HeaderList requestHeaders_;
  std::shared_ptr<DownloadHandler> download_;
  std::shared_ptr<UploadHandler> upload_;
  std::vector<MultipartFormSection> sections_;
  bool multipart_ = false;
  int64_t timeoutMs_ = 0;
  bool useHttpContinue_ = true;
  int redirectLimit_ = 32;

  bool sent_ = false;
  bool disposed_ = false;
  WebRequestResult result_ = WebRequestResult::InProgress;
  std::string error_;
  int64_t responseCode_ = 0;
  std::map<std::string, std::string> responseHeaders_;  // names lower-cased
  uint64_t downloadedBytes_ = 0, uploadedBytes_ = 0;
  int64_t contentLength_ = -1;
  std::shared_ptr<WebRequestAsyncOperation> op_;
  std::unique_ptr<Transfer> transfer_;
};

}  // namespace eng
