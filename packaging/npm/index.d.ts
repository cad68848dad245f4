/**
 * The absolute path of the brindlecast executable for this system, from the
 * platform package of brindlecast's own version. Throws an Error that names
 * the system when none is installed for it, and one that names both versions
 * when the platform package that Node finds is of another version.
 */
export declare function executable(): string;
