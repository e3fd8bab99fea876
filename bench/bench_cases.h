// The sources of benchmark cases; bench_main.cpp runs them in this order.
#pragma once

#include <string>
#include <vector>

#include "bench/harness.h"

namespace vsx::bench {

// Start-up to the first frame on a terminal, beside /bin/echo.
void AddFirstFrameCase(const Settings& settings, std::vector<Case>& cases);
// Encrypt and Decrypt of one large file per size, beside cp and sync.
void AddCommandCases(const Settings& settings, std::vector<Case>& cases);
// vsx128 encrypt and decrypt on 100 files and on one large file, beside cp,
// sync and rm.
void AddBulkCases(const Settings& settings, std::vector<Case>& cases);
// vsx128 encrypt - and decrypt -o - - through pipes, beside cat | cat.
void AddPipeCases(const Settings& settings, std::vector<Case>& cases);

// Drive C: with the user's keys (user Sam) and one associate, Ann, whose
// key is the user's own, so that what is encrypted to Ann decrypts here.
void WriteDrive(const std::string& driveC);

}  // namespace vsx::bench
