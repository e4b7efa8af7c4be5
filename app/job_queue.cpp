#include "app/job_queue.h"

// A static object, as the window and the worker share it before either runs. Should its first
// allocation fail before the entry point, the process cannot start, as with any allocation
// of start-up.
std::deque<CJobData> g_jobQueue;  // NOLINT(cert-err58-cpp)
CRITICAL_SECTION g_csJobQueue;

CJobData& CJobData::operator=(const CJobData& other) {
  m_nType = other.m_nType;
  if (this != &other) m_strData = other.m_strData;
  return *this;
}

void PushJob(const CJobData& job) {
  EnterCriticalSection(&g_csJobQueue);
  try {
    g_jobQueue.push_back(job);
  } catch (...) {
    // Memory ran out: the request is lost, but the lock must not stay taken, or the worker
    // would wait for it forever.
    LeaveCriticalSection(&g_csJobQueue);
    throw;
  }
  LeaveCriticalSection(&g_csJobQueue);
}

bool TakeJob(CJobData& job) {
  EnterCriticalSection(&g_csJobQueue);
  if (g_jobQueue.empty()) {
    LeaveCriticalSection(&g_csJobQueue);
    return false;
  }
  // Swapped out rather than copied: nothing that could throw runs while the lock is held.
  job.m_nType = g_jobQueue.front().m_nType;
  job.m_strData.swap(g_jobQueue.front().m_strData);
  g_jobQueue.pop_front();
  LeaveCriticalSection(&g_csJobQueue);
  return true;
}
