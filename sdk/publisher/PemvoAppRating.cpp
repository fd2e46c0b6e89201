#include "sdk/publisher/PemvoAppRating.h"

#include <map>

#include "engine/application.h"
#include "sdk/publisher/PemvoRuntime.h"
#include "sdk/publisher/Tavrin.h"

namespace pemvo {
namespace {

std::string Query() {
  Tavrin* t = Tavrin::Active();
  auto s = PemvoSession::Current();
  return "?gameId=" + UrlEncode(t ? t->GameId() : std::string()) + "&userId=" + UrlEncode(s ? s->GetUserId() : "");
}
std::string Token() {
  auto s = PemvoSession::Current();
  return s ? s->GetAccessToken() : std::string();
}

void Submit(int stars, const std::string& feedback, std::function<void(PemvoErrorPtr)> then) {
  std::string body = "{\"stars\":" + std::to_string(stars) + ",\"feedback\":\"";
  for (char c : feedback) {
    if (c == '"' || c == '\\') body += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      body += buf;
      continue;
    }
    body += c;
  }
  body += "\"}";
  Runtime::Get().Post("/sdk/rating/submit" + Query(), body,
                      [then = std::move(then)](const HttpAnswer& a) { if (then) then(a.ok ? nullptr : a.ToError()); }, Token());
}

}  // namespace

std::string PemvoI18N::LanguageFor(const std::string& gameId) const {
  std::string lang = "en";
  for (const auto& [id, code] : entries_)
    if (id == gameId) lang = code;
  return lang;
}

std::string PemvoAppRatingUI::Text(const std::string& key) const {
  static const std::map<std::string, std::map<std::string, std::string>> kTexts = {
      {"rate", {{"en", "Enjoying the stories? Rate us!"}, {"zh-Hant", "喜歡這些故事嗎？給我們評分吧！"}, {"zh-Hans", "喜欢这些故事吗？给我们评分吧！"}}},
      {"praise", {{"en", "Thank you! Would you rate us in the store?"}, {"zh-Hant", "謝謝！願意到商店為我們評分嗎？"}, {"zh-Hans", "谢谢！愿意到商店为我们评分吗？"}}},
      {"negative", {{"en", "Sorry to hear that. Tell us what to improve?"}, {"zh-Hant", "很抱歉。告訴我們哪裡可以改進？"}, {"zh-Hans", "很抱歉。告诉我们哪里可以改进？"}}},
      {"submit", {{"en", "Your feedback"}, {"zh-Hant", "你的意見"}, {"zh-Hans", "你的意见"}}},
      {"thanks", {{"en", "Thank you for your feedback!"}, {"zh-Hant", "感謝你的意見！"}, {"zh-Hans", "感谢你的意见！"}}},
  };
  auto k = kTexts.find(key);
  if (k == kTexts.end()) return key;
  auto l = k->second.find(language);
  return l != k->second.end() ? l->second : k->second.at("en");
}

void PemvoMinimizedAppRating::GoRating(Result onResult) {
  if (!ui_ || !ui_->minimized) {
    if (onResult) onResult(PemvoError::Make("dialog_missing", "no minimized rating dialog"));
    return;
  }
  ui_->minimized->Show(ui_->Text("rate"), "", {}, [onResult](bool confirmed, int stars, const std::string&) {
    if (!confirmed) {
      if (onResult) onResult(PemvoError::Make("user_cancel", "the player left the rating"));
      return;
    }
    Submit(stars, "", onResult);
  });
}

void PemvoStandardAppRating::GoRating(Result onResult) {
  auto ui = ui_;
  if (!ui || !ui->standard || !ui->praise || !ui->negative || !ui->negativeSubmit || !ui->negativeSubmitSuccess) {
    if (onResult) onResult(PemvoError::Make("dialog_missing", "the standard rating dialogs are incomplete"));
    return;
  }
  const std::string store = storeUrl_;
  const int praiseFrom = praiseFrom_;
  ui->standard->Show(ui->Text("rate"), "", {}, [ui, store, praiseFrom, onResult](bool confirmed, int stars, const std::string&) {
    if (!confirmed) {
      if (onResult) onResult(PemvoError::Make("user_cancel", "the player left the rating"));
      return;
    }
    if (stars >= praiseFrom) {
      Submit(stars, "", nullptr);
      ui->praise->Show(ui->Text("praise"), "", {}, [store, onResult](bool toStore, int, const std::string&) {
        if (toStore && !store.empty()) eng::Application::OpenURL(store);
        if (onResult) onResult(nullptr);
      });
      return;
    }
    ui->negative->Show(ui->Text("negative"), "", {}, [ui, stars, onResult](bool tell, int, const std::string&) {
      if (!tell) {
        Submit(stars, "", [onResult](PemvoErrorPtr e) { if (onResult) onResult(e); });
        return;
      }
      ui->negativeSubmit->Show(ui->Text("submit"), "", {}, [ui, stars, onResult](bool send, int, const std::string& text) {
        if (!send) {
          Submit(stars, "", [onResult](PemvoErrorPtr e) { if (onResult) onResult(e); });
          return;
        }
        Submit(stars, text, [ui, onResult](PemvoErrorPtr e) {
          if (e) {
            if (onResult) onResult(e);
            return;
          }
          ui->negativeSubmitSuccess->Show(ui->Text("thanks"), "", {}, [onResult](bool, int, const std::string&) {
            if (onResult) onResult(nullptr);
          });
        });
      });
    });
  });
}

void PemvoAppRating::RequestReview(std::shared_ptr<IPemvoRequestReviewListener> listener) {
  auto self = std::static_pointer_cast<PemvoAppRating>(shared_from_this());
  Runtime::Get().Get("/sdk/rating" + Query(), [self, listener](const HttpAnswer& a) {
    if (!listener) return;
    if (!a.ok) {
      listener->OnError(a.ToError());
      return;
    }
    auto mode = a.json.FindMember("mode");
    if (mode == a.json.MemberEnd() || !mode->value.IsString()) {
      listener->OnError(PemvoError::Make("bad_answer", "the rating answer has no mode"));
      return;
    }
    const std::string m = mode->value.GetString();
    auto ui = self->ui ? self->ui : std::make_shared<PemvoAppRatingUI>();
    if (m == "standard") {
      std::string store;
      int praiseFrom = 4;
      if (auto s = a.json.FindMember("storeUrl"); s != a.json.MemberEnd() && s->value.IsString()) store = s->value.GetString();
      if (auto p = a.json.FindMember("praiseFrom"); p != a.json.MemberEnd() && p->value.IsInt()) praiseFrom = p->value.GetInt();
      auto standard = std::make_shared<PemvoStandardAppRating>(ui, store, praiseFrom);
      standard->GoRating([](PemvoErrorPtr e) {
        if (Failed(e)) Runtime::Info("standard rating ended: " + e->GetCode());
      });
      listener->OnStandardModeEnabled(standard);
    } else if (m == "minimized") {
      listener->OnMinimizedModeEnabled(std::make_shared<PemvoMinimizedAppRating>(ui));
    } else if (m == "disable") {
      listener->OnDisabled(std::make_shared<PemvoAppRatingStatus>(PemvoAppRatingMode::Disable));
    } else {
      listener->OnError(PemvoError::Make("bad_answer", "unknown rating mode " + m));
    }
  });
}

}  // namespace pemvo
