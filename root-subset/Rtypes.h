#pragma once

// ROOT's basic type names, as far as this project uses them.
typedef char Char_t;
typedef unsigned char UChar_t;
typedef short Short_t;
typedef unsigned short UShort_t;
typedef int Int_t;
typedef unsigned int UInt_t;
typedef long long Long64_t;
typedef unsigned long long ULong64_t;
typedef long Long_t;
typedef unsigned long ULong_t;
typedef float Float_t;
typedef double Double_t;
typedef bool Bool_t;

constexpr Bool_t kTRUE = true;
constexpr Bool_t kFALSE = false;
