/*
 * Reads the objects of a ROOT file into memory, compares them member by member, and turns its
 * TH1Ds into plain structures that can be changed and written out again. Reading starts with the
 * file's streamer infos, because the other objects can only be decoded with them. histograms_of
 * takes the key order from the file and the contents from objects_of, so it opens the file twice.
 * write_histograms takes the same structures back, which lets a test read, alter and rewrite a
 * file.
 */
#include "RootResultsFile.h"

#include <fstream>
#include <functional>
#include <stdexcept>
#include <variant>

#include "HistogramClasses.h"
#include "ObjectsFileWriter.h"
#include "StringSink.h"
#include "root-io/bytes/ByteCursor.h"
#include "root-io/records/RootFile.h"

namespace testing_support {

namespace rs = qel_root_subset;

std::map<std::string, rs::ObjectPtr> objects_of(const std::filesystem::path& path) {
  const rs::RootFile file(path.string());
  const rs::Record info =
      file.read_record(file.header().seek_info, "streamer info", file.header().nbytes_info);
  const std::string where = path.string();
  rs::ByteCursor info_in(info.buffer.data(), info.buffer.size(), info.offset, where);
  // The record buffer starts with its key header, so the cursor skips key_length bytes to reach
  // the object itself.
  info_in.seek(static_cast<std::size_t>(info.key.key_length));
  // The list of streamer infos is read with an empty set, as no infos exist yet at this point.
  const rs::StreamerInfos none;
  rs::ObjectReader info_reader(info_in, none);
  const rs::StreamerInfos infos = rs::streamer_infos_of(
      std::get<std::vector<rs::ObjectPtr>>(info_reader.read_in_place("TList")));

  std::map<std::string, rs::ObjectPtr> objects;
  // A std::function rather than a plain lambda, because it calls itself for directories. The
  // prefix grows on the way down, so an object in flange_03 is stored under "flange_03/" and its
  // name.
  const std::function<void(const std::vector<rs::KeyHeader>&, const std::string&)> add =
      [&](const std::vector<rs::KeyHeader>& keys, const std::string& prefix) {
        for (const auto& key : keys) {
          if (key.class_name == "TDirectory") {
            add(file.directory_keys(key), prefix + key.name + "/");
            continue;
          }
          const rs::Record record = file.read_record(key.seek_key, key.name);
          rs::ByteCursor in(record.buffer.data(), record.buffer.size(), record.offset, where);
          in.seek(static_cast<std::size_t>(record.key.key_length));
          rs::ObjectReader reader(in, infos);
          // Keys with the same path overwrite each other here, and the one read last stays.
          objects[prefix + key.name] =
              std::get<rs::ObjectPtr>(reader.read_in_place(record.key.class_name));
        }
      };
  add(file.top_keys(), "");
  return objects;
}

namespace {

// Declared ahead because same_object and same_value call each other to walk nested objects.
bool same_value(const rs::MemberValue& a, const rs::MemberValue& b);

}  // namespace

bool same_object(const rs::ObjectPtr& a, const rs::ObjectPtr& b) {
  // Two null pointers are equal, a null and an object are not.
  if (!a || !b) return !a && !b;
  if (a->class_name != b->class_name || a->members.size() != b->members.size()) return false;
  for (std::size_t i = 0; i < a->members.size(); ++i) {
    if (a->members[i].first != b->members[i].first ||
        !same_value(a->members[i].second, b->members[i].second))
      return false;
  }
  return true;
}

namespace {

bool same_value(const rs::MemberValue& a, const rs::MemberValue& b) {
  // Different alternatives are never equal, even for the same number. The check also makes each
  // std::get on b below valid.
  if (a.index() != b.index()) return false;
  if (const auto* o = std::get_if<rs::ObjectPtr>(&a))
    return same_object(*o, std::get<rs::ObjectPtr>(b));
  if (const auto* list = std::get_if<std::vector<rs::ObjectPtr>>(&a)) {
    const auto& other = std::get<std::vector<rs::ObjectPtr>>(b);
    if (list->size() != other.size()) return false;
    for (std::size_t i = 0; i < list->size(); ++i)
      if (!same_object((*list)[i], other[i])) return false;
    return true;
  }
  // What is left compares by value with ==, so an array of doubles holding a NaN differs even from
  // itself.
  return a == b;
}

}  // namespace

std::vector<double> doubles_of(const rs::StreamedObject& o, const std::string& member) {
  const auto* v = o.find(member);
  const auto* values = v ? std::get_if<std::vector<double>>(v) : nullptr;
  return values ? *values : std::vector<double>{};
}

std::vector<StoredHistogram> histograms_of(const std::filesystem::path& path) {
  const rs::RootFile file(path.string());
  // The map from objects_of is sorted by path, so the key order is collected separately. Only one
  // level of directories is entered; a directory inside a directory has no entry in the map, and
  // objects.at would throw std::out_of_range.
  std::vector<std::string> order;
  for (const auto& key : file.top_keys()) {
    if (key.class_name == "TDirectory") {
      for (const auto& inner : file.directory_keys(key))
        order.push_back(key.name + "/" + inner.name);
    } else {
      order.push_back(key.name);
    }
  }
  const auto objects = objects_of(path);
  std::vector<StoredHistogram> histograms;
  for (const auto& at : order) {
    const rs::StreamedObject& o = *objects.at(at);
    if (o.class_name != "TH1D") continue;
    StoredHistogram s;
    const auto slash = at.find('/');
    if (slash != std::string::npos) s.directory = at.substr(0, slash);
    s.h.name = o.text("fName");
    s.h.title = o.text("fTitle");
    s.h.x_title = o.object("fXaxis")->text("fTitle");
    s.h.y_title = o.object("fYaxis")->text("fTitle");
    // An axis without a stored array of edges gives an empty vector here.
    s.h.edges = doubles_of(*o.object("fXaxis"), "fXbins");
    s.h.contents = doubles_of(o, "fArray");
    histograms.push_back(std::move(s));
  }
  return histograms;
}

void write_histograms(const std::filesystem::path& path,
                      const std::vector<StoredHistogram>& histograms) {
  root_writer::StringSink sink;
  root_writer::ObjectsFileOptions options;
  options.file_name = path.filename().string();
  root_writer::ObjectsFileWriter writer(sink, options);
  std::map<std::string, root_writer::ObjectsFileWriter::Directory> directories;
  for (const auto& s : histograms) {
    auto directory = root_writer::ObjectsFileWriter::kTop;
    if (!s.directory.empty()) {
      // The 0 is only a placeholder: emplace tells whether the name is new, and only then is the
      // directory made and its real handle stored. Later histograms of the same directory reuse
      // that handle.
      const auto [at, added] = directories.emplace(s.directory, 0);
      if (added) at->second = writer.make_directory(s.directory, s.directory);
      directory = at->second;
    }
    writer.write_object(directory, "TH1D", s.h.name, s.h.title,
                        [&s](root_writer::ObjectWriter& w) { root_writer::write_th1d(w, s.h); });
  }
  // close must come before the bytes are taken from the sink, since it completes the file and
  // receives the class descriptions.
  writer.close(root_writer::classes_of_histograms_and_graphs());
  std::ofstream out(path, std::ios::binary);
  out.write(sink.bytes().data(), static_cast<std::streamsize>(sink.bytes().size()));
}

// The first match in any directory is returned, as a reference into the vector, so growing the
// vector can invalidate it.
StoredHistogram& histogram_named(std::vector<StoredHistogram>& histograms,
                                 const std::string& name) {
  for (auto& s : histograms)
    if (s.h.name == name) return s;
  throw std::invalid_argument("no histogram " + name);
}

}  // namespace testing_support
