#include "HistogramClasses.h"

#include <cstdint>
#include <string>

#include "ObjectWriter.h"

namespace root_writer {

namespace {

using namespace type_code;
using namespace element;

// The histogram classes are described as Geant4's ROOT writer describes them
// in the files it writes (which ROOT 6 reads through these descriptions): the
// members' type names keep their typedefs there ("Stat_t", "Color_t").

ClassSpec th1d() {
  return {"TH1D", kTH1DVersion, 0x0B288969, {base("TH1", kTH1Version, 0), base("TArrayD", 1, 0)}};
}

ClassSpec th1() {
  const auto stat = [](const char* n) { return basic(n, kDouble, "Stat_t", 8); };
  const auto dbl = [](const char* n) { return basic(n, kDouble, "Double_t", 8); };
  return {
      "TH1", kTH1Version, 0x5668B3D7,
      drawable({basic("fNcells", kInt, "Int_t", 4), object("fXaxis", "TAxis", 0),
                object("fYaxis", "TAxis", 0), object("fZaxis", "TAxis", 0),
                basic("fBarOffset", kShort, "Short_t", 2), basic("fBarWidth", kShort, "Short_t", 2),
                stat("fEntries"), stat("fTsumw"), stat("fTsumw2"), stat("fTsumwx"),
                stat("fTsumwx2"), dbl("fMaximum"), dbl("fMinimum"), dbl("fNormFactor"),
                object_any("fContour", "TArrayD", 0), object_any("fSumw2", "TArrayD", 0),
                tstring("fOption"), object_pointer("fFunctions", "TList", kObjectNeverNull)},
               kHistogramAttributeVersion, 0, 0)};
}

ClassSpec taxis() {
  return {"TAxis",
          kTAxisVersion,
          0x011DFAB4,
          {base("TNamed", kTNamedVersion, 0), base("TAttAxis", kTAttAxisVersion, 0),
           basic("fNbins", kInt, "Int_t", 4), basic("fXmin", kDouble, "Axis_t", 8),
           basic("fXmax", kDouble, "Axis_t", 8), object_any("fXbins", "TArrayD", 0),
           basic("fFirst", kInt, "Int_t", 4), basic("fLast", kInt, "Int_t", 4),
           basic("fTimeDisplay", kUChar, "Bool_t", 1), tstring("fTimeFormat")}};
}

ClassSpec tattaxis() {
  const auto color = [](const char* n) { return basic(n, kShort, "Color_t", 2); };
  const auto style = [](const char* n) { return basic(n, kShort, "Style_t", 2); };
  const auto real = [](const char* n) { return basic(n, kFloat, "Float_t", 4); };
  return {"TAttAxis",
          kTAttAxisVersion,
          0x532A3B8C,
          {basic("fNdivisions", kInt, "Int_t", 4), color("fAxisColor"), color("fLabelColor"),
           style("fLabelFont"), real("fLabelOffset"), real("fLabelSize"), real("fTickLength"),
           real("fTitleOffset"), real("fTitleSize"), color("fTitleColor"), style("fTitleFont")}};
}

std::vector<ClassSpec> arrays() {
  return {{"TArrayD",
           1,
           0xF60A3FF1,
           {base("TArray", 1, 0), basic_pointer("fArray", kDouble, "Double_t", "fN", "", 0)}},
          {"TArray", 1, 0x03F126B3, {basic("fN", kInt, "Int_t", 4)}}};
}

// No file at hand carries the graph classes' checksums, so theirs is one of
// our own, derived from the member list (FNV-1a over the names and type
// names): it changes whenever the table does. The layouts are those of ROOT
// 6's TGraph (version 4) and TGraphAsymmErrors (version 3).
std::uint32_t table_checksum(const ClassSpec& c) {
  std::uint32_t hash = 2166136261u;
  const auto add = [&](const std::string& s) {
    for (const unsigned char ch : s) hash = (hash ^ ch) * 16777619u;
    hash = (hash ^ 0xFFu) * 16777619u;
  };
  add(c.name);
  for (const auto& e : c.elements) {
    add(e.name);
    add(e.type_name);
  }
  return hash;
}

ClassSpec with_checksum(ClassSpec c) {
  c.checksum = table_checksum(c);
  return c;
}

ClassSpec tgraph() {
  const auto points = [](const char* n) {
    return basic_pointer(n, kDouble, "double", "fNpoints", "TGraph", kTGraphVersion);
  };
  return with_checksum(
      {"TGraph", kTGraphVersion, 0,
       drawable({basic("fNpoints", kCounter, "int", 4), points("fX"), points("fY"),
                 object_pointer("fFunctions", "TList"), object_pointer("fHistogram", "TH1F"),
                 basic("fMinimum", kDouble, "double", 8),
                 basic("fMaximum", kDouble, "double", 8)})});
}

ClassSpec tgraph_asymm_errors() {
  const auto errors = [](const char* n) {
    return basic_pointer(n, kDouble, "double", "fNpoints", "TGraph", kTGraphVersion);
  };
  return with_checksum({"TGraphAsymmErrors",
                        kTGraphAsymmErrorsVersion,
                        0,
                        {base("TGraph", kTGraphVersion, 0), errors("fEXlow"), errors("fEXhigh"),
                         errors("fEYlow"), errors("fEYhigh")}});
}

}  // namespace

// TH2D and TH2 as ROOT 6 describes them (the streamer-info record of a file
// it wrote holding a TH2D): TH2D version 4, checksum 0x7FBA82F0, over TH2 and
// TArrayD 1; TH2 version 5, checksum 0x0182347F, over TH1, with the doubles
// fScalefactor, fTsumwy, fTsumwy2, fTsumwxy. That record names TH1 version 8
// as TH2's base; ours names the TH1 version the TH1 part is streamed at.
std::vector<ClassSpec> classes_of_2d_histograms() {
  const auto dbl = [](const char* n) { return basic(n, kDouble, "double", 8); };
  return {{"TH2D", kTH2DVersion, 0x7FBA82F0, {base("TH2", kTH2Version, 0), base("TArrayD", 1, 0)}},
          {"TH2",
           kTH2Version,
           0x0182347F,
           {base("TH1", kTH1Version, 0), dbl("fScalefactor"), dbl("fTsumwy"), dbl("fTsumwy2"),
            dbl("fTsumwxy")}}};
}

std::vector<ClassSpec> classes_of_histograms_and_graphs() {
  std::vector<ClassSpec> classes{th1d(), th1(), taxis(), tattaxis()};
  for (auto& c : arrays()) classes.push_back(std::move(c));
  // TH1's attribute bases, at the version it names.
  for (auto& c : attribute_classes(kHistogramAttributeVersion, {0x51A23E92, 0x47C56358, 0xFACD2184},
                                   TypeNames::typedefs))
    classes.push_back(std::move(c));
  classes.push_back(tgraph_asymm_errors());
  classes.push_back(tgraph());
  for (auto& c : attribute_classes()) classes.push_back(std::move(c));
  for (auto& c : core_classes()) classes.push_back(std::move(c));
  for (auto& c : collection_classes()) classes.push_back(std::move(c));
  return classes;
}

}  // namespace root_writer
