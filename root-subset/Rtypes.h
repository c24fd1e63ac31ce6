#pragma once

// ROOT's basic type names, as far as this project uses them.
typedef int Int_t;
typedef long long Long64_t;
typedef bool Bool_t;
typedef double Double_t;

constexpr Bool_t kTRUE = true;
constexpr Bool_t kFALSE = false;
