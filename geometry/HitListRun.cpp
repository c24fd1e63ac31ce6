/*
 * Solves the hits in list order with one shared model and source, gathers the CSV lines in a
 * buffer and passes it on whenever it is full.
 */
#include "HitListRun.h"

#include "HitSolve.h"
#include "HitsCsv.h"

std::size_t solve_hit_list(TExogamGeo& model, const std::vector<Hit>& hits, Vector3D& source,
                           const std::function<void(const std::string&)>& write) {
  // Big enough that handing a piece on costs nothing against the solves in it.
  constexpr std::size_t kPieceBytes = 64 * 1024;
  model.set_console_output(false);
  std::size_t failed = 0;
  std::string piece = kHitsCsvHeader;
  piece += '\n';
  piece.reserve(kPieceBytes + 256);
  for (const Hit& hit : hits) {
    const HitSolution solution = solve_hit(model, hit, source);
    if (!solution.converged) ++failed;
    append_hits_csv_line(piece, hit, solution);
    if (piece.size() >= kPieceBytes) {
      write(piece);
      piece.clear();
    }
  }
  // Sends the remainder; for an empty list this is the header line alone.
  write(piece);
  return failed;
}
