// App rating: the service decides the mode (GET /sdk/rating: {"mode": "standard" | "minimized" |
// "disable", "storeUrl", "praiseFrom": stars}), the SDK runs the flow in the app's six dialogs.
//
// Standard: the rating dialog (Confirm with the stars, Cancel); from "praiseFrom" stars up the
// praise dialog (Confirm opens the store page), below it the negative dialog, then the feedback
// entry (its `input`) and the thank-you dialog. Minimized: one dialog; Confirm with the stars rates,
// Cancel is the player's cancel. Ratings and feedback go to the service (POST /sdk/rating/submit).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sdk/publisher/PemvoDialog.h"
#include "sdk/publisher/PemvoTypes.h"

namespace pemvo {

enum class PemvoAppRatingMode : int32_t { Disable = 0, Standard = 1, Minimized = 2 };

// Game id -> language code of the SDK's texts.
class PemvoI18N final : public eng::Object {
 public:
  std::string_view TypeName() const override { return "PemvoI18N"; }
  void Add(const std::string& gameId, const std::string& languageCode) { entries_.emplace_back(gameId, languageCode); }
  // The language of `gameId` (the last entry for it wins), or "en".
  std::string LanguageFor(const std::string& gameId) const;
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

class PemvoAppRatingStatus final : public eng::Object {
 public:
  explicit PemvoAppRatingStatus(PemvoAppRatingMode m) : Mode(m) {}
  std::string_view TypeName() const override { return "PemvoAppRatingStatus"; }
  PemvoAppRatingMode Mode;
};

class PemvoAppRatingUI;

class PemvoMinimizedAppRating final : public eng::Object {
 public:
  using Result = std::function<void(PemvoErrorPtr error)>;
  explicit PemvoMinimizedAppRating(std::shared_ptr<PemvoAppRatingUI> ui) : ui_(std::move(ui)) {}
  std::string_view TypeName() const override { return "PemvoMinimizedAppRating"; }
  // Shows the minimized dialog; `onResult` hears no error when the player rated, "user_cancel"
  // when the player left it, or why it could not be shown.
  void GoRating(Result onResult);

 private:
  std::shared_ptr<PemvoAppRatingUI> ui_;
};

class PemvoStandardAppRating final : public eng::Object {
 public:
  using Result = std::function<void(PemvoErrorPtr error)>;
  PemvoStandardAppRating(std::shared_ptr<PemvoAppRatingUI> ui, std::string storeUrl, int praiseFrom)
      : ui_(std::move(ui)), storeUrl_(std::move(storeUrl)), praiseFrom_(praiseFrom) {}
  std::string_view TypeName() const override { return "PemvoStandardAppRating"; }
  // Runs the standard flow (the SDK starts it when the service enables the standard mode).
  void GoRating(Result onResult);

 private:
  std::shared_ptr<PemvoAppRatingUI> ui_;
  std::string storeUrl_;
  int praiseFrom_;
};

class IPemvoRequestReviewListener {
 public:
  virtual ~IPemvoRequestReviewListener() = default;
  virtual void OnStandardModeEnabled(std::shared_ptr<PemvoStandardAppRating> standardAppRating) = 0;
  virtual void OnMinimizedModeEnabled(std::shared_ptr<PemvoMinimizedAppRating> minimizedAppRating) = 0;
  virtual void OnDisabled(std::shared_ptr<PemvoAppRatingStatus> appRatingStatus) = 0;
  virtual void OnError(PemvoErrorPtr error) = 0;
};

class PemvoAppRatingUIDelegate {
 public:
  virtual ~PemvoAppRatingUIDelegate() = default;
  virtual std::string GetHeaderTitle() = 0;
};

class PemvoAppRatingUIBehaviourDelegate {
 public:
  virtual ~PemvoAppRatingUIBehaviourDelegate() = default;
  virtual std::shared_ptr<eng::GameObject> WillSetUpMinimizedRatingObject() = 0;
  virtual std::shared_ptr<eng::GameObject> WillSetUpStandardRatingObject() = 0;
  virtual std::shared_ptr<eng::GameObject> WillSetUpStandardPraiseRatingObject() = 0;
  virtual std::shared_ptr<eng::GameObject> WillSetUpStandardNegativeRatingObject() = 0;
  virtual std::shared_ptr<eng::GameObject> WillSetUpStandardNegativeSubmitRatingObject() = 0;
  virtual std::shared_ptr<eng::GameObject> WillSetUpStandardNegativeSubmitSuccessRatingObject() = 0;
  virtual void DidSetUpMinimizedRatingObject(std::shared_ptr<PemvoDialogBehaviour> b) = 0;
  virtual void DidSetUpStandardRatingObject(std::shared_ptr<PemvoDialogBehaviour> b) = 0;
  virtual void DidSetUpStandardPraiseRatingObject(std::shared_ptr<PemvoDialogBehaviour> b) = 0;
  virtual void DidSetUpStandardNegativeRatingObject(std::shared_ptr<PemvoDialogBehaviour> b) = 0;
  virtual void DidSetUpStandardNegativeSubmitRatingObject(std::shared_ptr<PemvoDialogBehaviour> b) = 0;
  virtual void DidSetUpStandardNegativeSubmitSuccessRatingObject(std::shared_ptr<PemvoDialogBehaviour> b) = 0;
};

// The prepared app-rating UI: the six dialogs and the language of the texts.
class PemvoAppRatingUI final : public eng::Object {
 public:
  std::string_view TypeName() const override { return "PemvoAppRatingUI"; }
  std::shared_ptr<PemvoDialogBehaviour> minimized, standard, praise, negative, negativeSubmit, negativeSubmitSuccess;
  std::string headerTitle;
  std::string language = "en";
  // The SDK's text `key` in `language`.
  std::string Text(const std::string& key) const;
};

class PemvoAppRating final : public eng::Object {
 public:
  std::string_view TypeName() const override { return "PemvoAppRating"; }
  // Asks the service for the mode and tells `listener` (a later frame); the standard flow starts by
  // itself. `listener` must stay alive until it heard the answer.
  void RequestReview(std::shared_ptr<IPemvoRequestReviewListener> listener);
  std::shared_ptr<PemvoAppRatingUI> ui;  // set by PrepareAppRatingUI
};

}  // namespace pemvo
