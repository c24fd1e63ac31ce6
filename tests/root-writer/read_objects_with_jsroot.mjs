// Prints, as JSON, every histogram (TH1D, TH2D), graph and TEfficiency of a ROOT file as jsroot reads
// it, directories included: an independent reader to check the objects files
// our writer makes against.
//
//   node read_objects_with_jsroot.mjs JSROOT_PACKAGE_DIR FILE
import { pathToFileURL } from 'node:url';
import path from 'node:path';

const [packageDir, file] = process.argv.slice(2);
const { openFile } = await import(pathToFileURL(path.join(packageDir, 'modules', 'main.mjs')).href);

const rootFile = await openFile(file);
const objects = [];
const numbers = (a) => Array.from(a ?? []);

async function visit(keys, prefix, directory) {
  for (const key of keys) {
    const where = prefix + key.fName;
    // jsroot lists the streamer-info record among the top keys itself.
    if (!prefix && key.fName === 'StreamerInfo' && key.fClassName === 'TList') continue;
    if (key.fClassName === 'TDirectory' || key.fClassName === 'TDirectoryFile') {
      const sub = await rootFile.readDirectory(where);
      await visit(sub.fKeys, where + '/', where);
      continue;
    }
    const o = await rootFile.readObject(where);
    const entry = { path: where, directory, class: o._typename, name: o.fName, title: o.fTitle };
    if (o._typename === 'TH1D') {
      Object.assign(entry, {
        contents: numbers(o.fArray),
        entries: o.fEntries,
        bins: o.fXaxis.fNbins,
        low: o.fXaxis.fXmin,
        high: o.fXaxis.fXmax,
        edges: numbers(o.fXaxis.fXbins),
        x_title: o.fXaxis.fTitle,
        y_title: o.fYaxis.fTitle,
      });
    } else if (o._typename === 'TH2D') {
      Object.assign(entry, {
        contents: numbers(o.fArray),
        entries: o.fEntries,
        cells: o.fNcells,
        edges: numbers(o.fXaxis.fXbins),
        y_edges: numbers(o.fYaxis.fXbins),
        x_title: o.fXaxis.fTitle,
        y_title: o.fYaxis.fTitle,
      });
    } else if (o._typename === 'TEfficiency') {
      const histogram = (h) => ({
        class: h._typename,
        name: h.fName,
        title: h.fTitle,
        contents: numbers(h.fArray),
        edges: numbers(h.fXaxis.fXbins),
        y_edges: numbers(h.fYaxis.fXbins),
        sumw2: Array.from(h.fSumw2 ?? []).length,
      });
      Object.assign(entry, {
        statistic_option: o.fStatisticOption,
        bits: o.fBits,
        confidence_level: o.fConfLevel,
        beta_alpha: o.fBeta_alpha,
        beta_beta: o.fBeta_beta,
        bin_priors: Array.from(o.fBeta_bin_params ?? []).length,
        weight: o.fWeight,
        passed: histogram(o.fPassedHistogram),
        total: histogram(o.fTotalHistogram),
      });
    } else if (o._typename === 'TGraphAsymmErrors') {
      Object.assign(entry, {
        points: o.fNpoints,
        x: numbers(o.fX),
        y: numbers(o.fY),
        x_low: numbers(o.fEXlow),
        x_high: numbers(o.fEXhigh),
        y_low: numbers(o.fEYlow),
        y_high: numbers(o.fEYhigh),
      });
    }
    objects.push(entry);
  }
}

await visit(rootFile.fKeys, '', '');
// Doubles go out with 17 significant digits, so that they read back exactly.
process.stdout.write(JSON.stringify(objects, (k, v) =>
  typeof v === 'number' && !Number.isInteger(v) ? Number(v.toPrecision(17)) : v) + '\n');
