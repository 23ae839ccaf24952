/*
 * Reports one port's steps on stderr. Step stores the step and its start time; in live mode both
 * it and a background thread call Draw. One mutex covers that state and the writing, so the two
 * threads' output cannot mix.
 */
#include "tools/dimctl/device/live_progress.h"

#include "tools/dimctl/device/texts.h"
#include "tools/dimctl/platform/console.h"

namespace dimctl {

LiveProgress::LiveProgress(std::string port, Lang lang, bool live)
    : port_(std::move(port)), lang_(lang), live_(live) {
  if (live_) redraw_ = std::thread([this] { Redraw(); });
}

LiveProgress::~LiveProgress() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    if (drawn_) Err("\r\x1b[2K");
  }
  // The lock is released by now: Redraw must retake the mutex to leave its wait and see done_, or
  // the join would hang.
  wake_.notify_one();
  if (redraw_.joinable()) redraw_.join();
}

void LiveProgress::Step(const std::string& step) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (done_) return;
  step_ = step;
  since_ = std::chrono::steady_clock::now();
  // Which port is opened shows at once, and stays above the live line.
  if (step == "open") {
    Err(texts::Fill(texts::Opening.In(lang_), {port_}) + "\n");
    return;
  }
  if (live_) {
    Draw();
  } else {
    Err(port_ + ": " + texts::StepText(step, lang_) + "\n");
  }
}

void LiveProgress::Draw() {
  // "open" already has its own finished line, so the redraws skip it.
  if (step_.empty() || step_ == "open") return;
  // Whole seconds since this step began, cut not rounded: 2.9 s shows 2.
  const auto waited = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - since_);
  Err("\r\x1b[2K" + texts::Fill(texts::Waiting.In(lang_), {port_, texts::StepText(step_, lang_), std::to_string(waited.count())}));
  drawn_ = true;
}

void LiveProgress::Redraw() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!done_) {
    wake_.wait_for(lock, std::chrono::milliseconds(250));
    if (!done_) Draw();
  }
}

}  // namespace dimctl
