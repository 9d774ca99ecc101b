package com.zedezada.platform;

import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.ThreadFactory;
import java.util.concurrent.atomic.AtomicInteger;

/** The platform layer's own threads: slow work never runs on the engine's main thread. */
final class Workers {
    private static final AtomicInteger threadNumber = new AtomicInteger();
    private static final ThreadFactory factory = task -> {
        Thread thread = new Thread(task, "platform-worker-" + threadNumber.incrementAndGet());
        thread.setDaemon(true);
        return thread;
    };
    private static final ExecutorService pool = Executors.newCachedThreadPool(factory);
    private static final Object idleLock = new Object();
    private static int running = 0;

    private Workers() {}

    static void run(String what, Runnable task) {
        synchronized (idleLock) {
            running++;
        }
        pool.execute(() -> {
            try {
                task.run();
            } catch (RuntimeException e) {
                PlatformLog.error(what + " failed: " + e);
            } finally {
                synchronized (idleLock) {
                    running--;
                    idleLock.notifyAll();
                }
            }
        });
    }

    /** Waits until no task is running; false when the time ran out first. */
    static boolean awaitIdle(long timeoutMillis) {
        long deadline = System.currentTimeMillis() + timeoutMillis;
        synchronized (idleLock) {
            while (running > 0) {
                long left = deadline - System.currentTimeMillis();
                if (left <= 0) return false;
                try {
                    idleLock.wait(left);
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                    return false;
                }
            }
        }
        return true;
    }
}
