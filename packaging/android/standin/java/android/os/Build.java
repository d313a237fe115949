package android.os;

/** Stand-in for the phone's build description. */
public final class Build {
    public static final String ID = "STANDIN.29";

    public static final class VERSION {
        public static final String RELEASE = "10";
        public static final int SDK_INT = 29;
    }
}
