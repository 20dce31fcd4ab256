#pragma once

struct StoreOpening;

// Tells the user what opening the store did: a new schema, a migration (one box per step,
// as each step used to announce itself) or why the store cannot be used.
void showStoreOpening(const StoreOpening& opening);
