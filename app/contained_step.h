// A step of one of the controller's threads that must not end the thread when it throws.
#pragma once

#include "common/log_writer.h"
#include "platform/win32.h"

// Runs `step`. Whatever it throws (memory running out in one of its strings) ends that step
// alone, with an error record naming `pszStep`: the window goes on taking requests and the
// worker goes on to its next job. Writing the record may itself need memory (the POSIX build
// maps the log's path into strings); WriteLog lets nothing out and never leaves its lock held,
// so at worst that one record is lost and the thread still goes on.
template <class Step>
void RunContained(const char* pszStep, int nLine, Step step) {
  try {
    step();
  } catch (...) {
    WriteLog(LOG_LEVEL_ERROR, "ERR", GetCurrentThreadId(), nLine, "%s Failed", pszStep);
  }
}
