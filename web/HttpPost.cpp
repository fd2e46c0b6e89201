#include "web/HttpPost.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/log.h"
#include "web/BlockingHttp.h"

namespace web {

namespace {

// A form POST as the platform's client sends it (redirects followed, any encoding accepted).
BlockingHttp::Request FormPost(const std::string& url, const eng::Bytes* body, bool noProxy) {
  BlockingHttp::Request r;
  r.method = "POST";
  r.url = url;
  r.contentType = "application/x-www-form-urlencoded";
  r.body = body;
  r.noProxy = noProxy;
  r.followRedirects = true;
  r.compressed = true;
  return r;
}

// One background thread that runs the fire-and-forget posts in order. It is stopped and joined at
// exit; a post still running then is cancelled.
class PostWorker {
 public:
  static PostWorker& Get() {
    static PostWorker worker;
    return worker;
  }

  void Enqueue(HttpPost::RequestState state) {
    {
      std::lock_guard lock(mu_);
      jobs_.push_back(std::move(state));
      ++pending_;
      if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    cv_.notify_all();
  }

  size_t pending() const {
    std::lock_guard lock(mu_);
    return pending_;
  }

  bool Wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mu_);
    return idle_.wait_for(lock, timeout, [&] { return pending_ == 0; });
  }

  ~PostWorker() {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Run() {
    for (;;) {
      HttpPost::RequestState job;
      {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
        if (stop_) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      const blocking::Outcome o = blocking::Perform(FormPost(job.request, &job.bytes, true), false, &stop_);
      // The answer is not read, so its status is nobody's business; a failed send is worth a line.
      if (!o.ok && o.status < 400 && !stop_) eng::Log::Warning("HttpPost.PostBytes to " + job.request + " failed: " + o.message);
      {
        std::lock_guard lock(mu_);
        --pending_;
      }
      idle_.notify_all();
    }
  }

  mutable std::mutex mu_;
  std::condition_variable cv_, idle_;
  std::deque<HttpPost::RequestState> jobs_;
  size_t pending_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

void HttpPost::HttpSend(const std::string& url, const HttpPostCall& callback) {
  blocking::GetWithAnswer(url, "application/json;charset=utf-8", callback);
}

void HttpPost::PostString(const std::string& url, const std::string& s) { PostBytes(url, eng::Bytes(s.begin(), s.end())); }

void HttpPost::PostBytes(const std::string& url, eng::Bytes bytes) { PostWorker::Get().Enqueue({url, std::move(bytes)}); }

size_t HttpPost::PendingPosts() { return PostWorker::Get().pending(); }

bool HttpPost::WaitForPendingPosts(std::chrono::milliseconds timeout) { return PostWorker::Get().Wait(timeout); }

void HttpPost::SMS_Send(const std::string& url, const std::string& postData, const HttpPostCall& callback) {
  detail::FormPostWithAnswer(url, postData, callback);
}

void detail::FormPostWithAnswer(const std::string& url, const std::string& postData,
                                const std::function<void(const std::string&, const std::string&)>& callback) {
  const eng::Bytes body(postData.begin(), postData.end());
  const blocking::Outcome o = blocking::Perform(FormPost(url, &body, false));
  if (!o.ok && o.bodyNotSent) throw HttpRequestStreamError(blocking::ErrorText(o));
  blocking::Answer(o, callback);
}

}  // namespace web
