// Times npm's earcut on the outlines that bench_mesh_building writes (DALVEX_BENCH_POLYGONS), for the comparison
// that scripts/earcut-bench prints. Usage: node earcut.mjs EARCUT_MODULE FILE...
// Each file: the ring count, then per ring its point count and its x, y as 32-bit floats (outer ring first).
import fs from 'fs';
import path from 'path';
import {pathToFileURL} from 'url';

const earcut = (await import(pathToFileURL(path.resolve(process.argv[2], 'src/earcut.js')).href)).default;

for (const file of process.argv.slice(3)) {
    const bytes = fs.readFileSync(file);
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
    let at = 0;
    const rings = view.getInt32(at, true);
    at += 4;
    const coordinates = [];
    const holes = [];
    for (let r = 0; r < rings; ++r) {
        const count = view.getInt32(at, true);
        at += 4;
        if (r > 0) holes.push(coordinates.length / 2);
        for (let k = 0; k < 2 * count; ++k, at += 4) coordinates.push(view.getFloat32(at, true));
    }
    const points = coordinates.length / 2;
    // The best of a few runs, as the bench's own figures are the mean of a steady run.
    const runs = points >= 50000 ? 1 : points >= 5000 ? 3 : 20;
    let best = Infinity;
    let triangles = 0;
    for (let i = 0; i < runs; ++i) {
        const start = process.hrtime.bigint();
        triangles = earcut(coordinates, holes.length ? holes : null).length / 3;
        best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e6);
    }
    console.log(`${path.basename(file, '.bin').padEnd(14)} ${String(points).padStart(7)} points ` +
                `${String(triangles).padStart(7)} triangles ${best.toFixed(2).padStart(10)} ms`);
}
