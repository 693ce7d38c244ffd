// Anchors the one precompiled Qt header every library and test reuses.
