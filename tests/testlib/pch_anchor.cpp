// Anchors the precompiled header of a test folder (see kl_add_qtests).
