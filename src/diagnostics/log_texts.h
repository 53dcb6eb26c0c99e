// The texts of the diagnostic log's records, in one place for the log and
// for the benchmark that makes the same writes directly.
#pragma once

namespace zelq_log_texts {

constexpr const char kTag[] = "zelq_manager_debug";

// The two header texts differ on purpose: the standard-output form has a
// colon after the line number, the system-log form has none. Readers of
// these logs match both byte for byte, so neither may be "tidied".
constexpr const char kStdoutSevereHeader[] = "\n*** Severe Error Below, File: %s, Line: %d:\n";
constexpr const char kLogSevereHeader[] = "\n*** Severe Error Below, File: %s, Line: %d\n";

}  // namespace zelq_log_texts
