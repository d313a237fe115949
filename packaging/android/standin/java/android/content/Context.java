package android.content;

/** Stand-in for the phone's context: only what the game's host calls reach. */
public abstract class Context {
    public abstract Object getSystemService(String name);
}
