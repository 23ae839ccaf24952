#include "protocol/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

bool SetCurrentThreadPriority(ThreadPriority priority) {
  // A lower nice value for this thread alone; without the privilege the call
  // fails and the thread keeps running at normal priority.
  int nice = 0;
  if (priority == ThreadPriority::AboveNormal) nice = -5;
  if (priority == ThreadPriority::TimeCritical) nice = -15;
#ifdef SYS_gettid
  const id_t self = static_cast<id_t>(syscall(SYS_gettid));
  return setpriority(PRIO_PROCESS, self, nice) == 0;
#else
  (void)nice;
  return false;
#endif
}
