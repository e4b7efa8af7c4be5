#include "app/job_queue.h"

std::deque<CJobData> g_jobQueue;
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
