// Placeholder translation unit for a target whose folder holds no sources yet.
