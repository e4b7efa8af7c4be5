// A step of one of the controller's threads that must not end the thread when it throws.
#pragma once

#include "common/log_writer.h"
#include "platform/win32.h"

// Runs `step`. Whatever it throws (memory running out in one of its strings) ends that step
// alone, with an error record naming `pszStep`: the window goes on taking requests and the
// worker goes on to its next job. The record is formatted into the log writer's fixed
// buffers, so writing it needs no memory that could run out again.
template <class Step>
void RunContained(const char* pszStep, int nLine, Step step) {
  try {
    step();
  } catch (...) {
    WriteLog(LOG_LEVEL_ERROR, "ERR", GetCurrentThreadId(), nLine, "%s Failed", pszStep);
  }
}
