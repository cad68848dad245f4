//! The code under test would be here; its test is tests/converter.rs.
