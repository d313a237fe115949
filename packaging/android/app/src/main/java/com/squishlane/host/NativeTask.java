package com.squishlane.host;

/** A task the game hands to the activity's UI thread; run() runs it on the thread that calls it. */
public final class NativeTask implements Runnable {
    private final long host;
    private final long task;

    public NativeTask(long host, long task) {
        this.host = host;
        this.task = task;
    }

    @Override
    public void run() {
        NativeBridge.runTask(host, task);
    }
}
