#pragma once

#include <pthread.h>

#include <system_error>

// The game's reader-writer lock. glibc's default rwlock lets new readers in while a writer waits,
// so a steady stream of queries (board lists, stock pages) would hold commands off indefinitely;
// this one queues new readers behind a waiting writer. It is not recursive: a thread holding it
// shared must not take it again.
class GameLock
{
  public:
    GameLock()
    {
        pthread_rwlockattr_t attr;
        pthread_rwlockattr_init(&attr);
        pthread_rwlockattr_setkind_np(&attr, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
        int rc = pthread_rwlock_init(&m_lock, &attr);
        pthread_rwlockattr_destroy(&attr);
        if (rc != 0)
            throw std::system_error(rc, std::generic_category(), "pthread_rwlock_init");
    }
    ~GameLock() { pthread_rwlock_destroy(&m_lock); }
    GameLock(const GameLock&) = delete;
    GameLock& operator=(const GameLock&) = delete;

    void lock() { pthread_rwlock_wrlock(&m_lock); }
    bool try_lock() { return pthread_rwlock_trywrlock(&m_lock) == 0; }
    void unlock() { pthread_rwlock_unlock(&m_lock); }
    void lock_shared() { pthread_rwlock_rdlock(&m_lock); }
    bool try_lock_shared() { return pthread_rwlock_tryrdlock(&m_lock) == 0; }
    void unlock_shared() { pthread_rwlock_unlock(&m_lock); }

  private:
    pthread_rwlock_t m_lock;
};
