// Prints every entry of a flat tree (or RNTuple) as jsroot reads it, one line per entry,
// the branches' values separated by blanks: an independent reader to check
// the files our writer makes against.
//
//   node read_with_jsroot.mjs JSROOT_PACKAGE_DIR FILE TREE BRANCH...
import { pathToFileURL } from 'node:url';
import path from 'node:path';

const [packageDir, file, treeName, ...branches] = process.argv.slice(2);
const load = (module) => import(pathToFileURL(path.join(packageDir, 'modules', module)).href);
const { openFile } = await load('main.mjs');
const { TSelector, treeProcess } = await load('tree.mjs');
const { rntupleProcess } = await load('rntuple.mjs');

const rootFile = await openFile(file);
const tree = await rootFile.readObject(treeName);

const selector = new TSelector();
for (const b of branches) selector.addBranch(b);
const lines = [];
selector.Process = function () {
  lines.push(branches.map((b) => String(this.tgtobj[b])).join(' '));
  if (lines.length >= 65536) process.stdout.write(lines.splice(0).join('\n') + '\n');
};
if (tree._typename === 'ROOT::RNTuple') {
  await rntupleProcess(tree, selector);
} else {
  await treeProcess(tree, selector);
}
if (lines.length) process.stdout.write(lines.join('\n') + '\n');
