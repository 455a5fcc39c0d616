#pragma once

// The document archive's root: its lists and filter tree.
class _DA_Baza {
public:
    _DA_Baza() = default;
    virtual ~_DA_Baza() = default;
};
