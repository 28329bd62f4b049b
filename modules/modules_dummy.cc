// Placeholder translation unit until the first native module lands.
