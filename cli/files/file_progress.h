// One file's share of the progress line (output.h): each report of a core
// adds what was done since the last. Only a terminal gets a line, so
// elsewhere nothing is asked.
#pragma once

#include <chrono>
#include <cstdint>

#include "cli/output/output.h"
#include "crypt/core/body_progress.h"

namespace vsx {

struct FileProgress {
  // A fifth of the line's beat: a redraw waits little past its beat.
  static constexpr auto kReportInterval = kProgressRedraw / 5;
  std::int64_t reported = 0;
  std::chrono::steady_clock::time_point next{};
  BodyProgress hooks;

  FileProgress() {
    if (!ProgressShown()) return;
    hooks.due = [this] { return std::chrono::steady_clock::now() >= next; };
    hooks.report = [this](std::int64_t done, std::int64_t) {
      AddProgress(done - reported);
      reported = done;
      next = std::chrono::steady_clock::now() + kReportInterval;
    };
  }
  FileProgress(const FileProgress&) = delete;
  FileProgress& operator=(const FileProgress&) = delete;
};

}  // namespace vsx
