package com.squishlane.host;

/**
 * The activity's side of the native host. The native host registers the two native methods when it
 * starts and tells the bridge its id; answers sent here may come from any thread and are queued by
 * the native side for the game thread.
 */
public final class NativeBridge {
    private static volatile long host;

    private NativeBridge() {}

    /** Called by the native host when it starts (its id) and when it stops (0). */
    public static void setHost(long id) {
        host = id;
    }

    /** True while a native host listens. */
    public static boolean attached() {
        return host != 0;
    }

    /**
     * Sends one text to a named method of a named scene object, as the game's host-message channel
     * does. Answers sent while no host listens are dropped by the native side with a warning.
     */
    public static void answer(String object, String method, String message) {
        sendMessage(host, object, method, message);
    }

    static native void sendMessage(long host, String object, String method, String message);

    static native void runTask(long host, long task);
}
