// Keeps the harness library non-empty while it has no other sources.
