package com.tovelan.standin;

import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * The call log and the scripted answers of the stand-in Java classes. Every stand-in method
 * records its class, its name, its own descriptor (read by reflection, so a test sees the
 * signature the class really declares) and its arguments as text.
 */
public final class Recorder {
    private static final List<String[]> calls = new ArrayList<>();
    private static final Map<String, String> answers = new HashMap<>();

    private Recorder() {}

    public static synchronized String call(Class<?> c, String method, Object... args) {
        String cls = c.getName().replace('.', '/');
        String[] rec = new String[4 + args.length];
        rec[0] = cls;
        rec[1] = method;
        rec[2] = descriptorOf(c, method);
        rec[3] = Thread.currentThread().getName();
        for (int i = 0; i < args.length; ++i) rec[4 + i] = text(args[i]);
        calls.add(rec);
        String answer = answers.get(cls + "." + method);
        if ("!throw".equals(answer)) throw new IllegalStateException("scripted failure of " + method);
        return answer;
    }

    /** The answer "!throw" makes the method throw instead of answering. */
    public static synchronized void answer(String cls, String method, String value) {
        if (value == null) answers.remove(cls + "." + method);
        else answers.put(cls + "." + method, value);
    }

    public static synchronized void clear() {
        calls.clear();
        answers.clear();
    }

    public static synchronized int count() { return calls.size(); }

    public static synchronized int fieldCount(int record) { return calls.get(record).length; }

    /** Field 0 class path, 1 method, 2 descriptor, 3 thread name, 4.. arguments. */
    public static synchronized String field(int record, int field) { return calls.get(record)[field]; }

    public static boolean bool(String answer) { return answer != null && Boolean.parseBoolean(answer); }

    public static int integer(String answer) {
        try {
            return answer == null ? 0 : Integer.parseInt(answer);
        } catch (NumberFormatException e) {
            return 0;
        }
    }

    static String text(Object o) {
        if (o == null) return "null";
        if (o instanceof long[]) return Arrays.toString((long[]) o);
        return String.valueOf(o);
    }

    static String descriptorOf(Class<?> c, String name) {
        for (Method m : c.getDeclaredMethods())
            if (m.getName().equals(name) && !m.isSynthetic()) return descriptor(m);
        return "?";
    }

    public static String descriptor(Method m) {
        StringBuilder b = new StringBuilder("(");
        for (Class<?> p : m.getParameterTypes()) b.append(typeCode(p));
        return b.append(')').append(typeCode(m.getReturnType())).toString();
    }

    static String typeCode(Class<?> t) {
        if (t == void.class) return "V";
        if (t == boolean.class) return "Z";
        if (t == byte.class) return "B";
        if (t == char.class) return "C";
        if (t == short.class) return "S";
        if (t == int.class) return "I";
        if (t == long.class) return "J";
        if (t == float.class) return "F";
        if (t == double.class) return "D";
        if (t.isArray()) return "[" + typeCode(t.getComponentType());
        return "L" + t.getName().replace('.', '/') + ";";
    }

    /** The native methods a class declares, each as "name descriptor". */
    public static String[] nativeMethods(String classPath) throws ClassNotFoundException {
        Class<?> c = Class.forName(classPath.replace('/', '.'));
        List<String> out = new ArrayList<>();
        for (Method m : c.getDeclaredMethods())
            if (Modifier.isNative(m.getModifiers())) out.add(m.getName() + " " + descriptor(m));
        return out.toArray(new String[0]);
    }

    /**
     * Calls a static method from Java, on the calling thread, with arguments given as text
     * and read by the parameter types. Answers the result as text, or "!" and the exception.
     */
    public static String invoke(String classPath, String method, String[] args) {
        try {
            Class<?> c = Class.forName(classPath.replace('/', '.'));
            for (Method m : c.getDeclaredMethods()) {
                if (!m.getName().equals(method) || m.getParameterCount() != args.length) continue;
                Class<?>[] types = m.getParameterTypes();
                Object[] values = new Object[args.length];
                for (int i = 0; i < args.length; ++i) values[i] = parse(types[i], args[i]);
                return text(m.invoke(null, values));
            }
            return "!NoSuchMethod " + method;
        } catch (java.lang.reflect.InvocationTargetException e) {
            return "!" + e.getCause();
        } catch (Throwable t) {
            return "!" + t;
        }
    }

    /** As invoke, on a new Java thread named "java-side", joined before returning. */
    public static String invokeOnThread(String classPath, String method, String[] args) throws InterruptedException {
        String[] result = new String[1];
        Thread t = new Thread(() -> result[0] = invoke(classPath, method, args), "java-side");
        t.start();
        t.join();
        return result[0];
    }

    static Object parse(Class<?> t, String s) {
        if (t == int.class) return Integer.parseInt(s);
        if (t == long.class) return Long.parseLong(s);
        if (t == boolean.class) return Boolean.parseBoolean(s);
        if (t == float.class) return Float.parseFloat(s);
        if (t == double.class) return Double.parseDouble(s);
        return s;
    }
}
