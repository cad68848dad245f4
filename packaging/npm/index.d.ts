/**
 * The absolute path of the brindlecast executable for this system, from the
 * platform package installed with brindlecast. Throws an Error that names the
 * system when none is installed for it.
 */
export declare function executable(): string;
