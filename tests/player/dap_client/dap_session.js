// What the editor-side tests share: game folders made for one test, adapters started as an
// editor starts them, and the adapter process's end.
'use strict';
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

// A new folder holding main.bas with the given lines; removed by the caller.
function makeGame(lines) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'velto-dap-'));
    fs.writeFileSync(path.join(folder, 'main.bas'), lines.join('\n') + '\n');
    return folder;
}

// `veltoplayer --dap` and nothing more, as an editor configured with the bare adapter starts it;
// with `folder`, the form that names a folder on the command line.
function startClient({ folder, cwd } = {}) {
    const client = folder
        ? new DebugClient(path.join(__dirname, 'run_dap.sh'), folder, 'velto', { cwd })
        : new DebugClient(process.env.VELTOPLAYER_BIN, '--dap', 'velto', { cwd });
    client.defaultTimeout = 20000;
    return client;
}

// Resolves with { code, signal } once the adapter process has ended.
function endOf(client) {
    const child = client._adapterProcess;
    return new Promise((resolve) => {
        if (child.exitCode !== null || child.signalCode !== null)
            resolve({ code: child.exitCode, signal: child.signalCode });
        else child.on('exit', (code, signal) => resolve({ code, signal }));
    });
}

// Kills an adapter that is still running (a failed test); one that ended is left alone, as the
// client's own stop() would wait for a disconnect answer that never comes.
function end(client) {
    const child = client._adapterProcess;
    if (child && child.exitCode === null && child.signalCode === null) client.stopAdapter();
}

// The end of a session: "exited" with `code`, and the adapter leaves with 0 after "disconnect".
async function exitsAfterDisconnect(client, exited, code = 0) {
    assert.deepStrictEqual((await exited).body, { exitCode: code });
    const gone = endOf(client);
    await client.disconnectRequest();
    assert.deepStrictEqual(await gone, { code: 0, signal: null });
}

async function topFrame(client) {
    const trace = await client.stackTraceRequest({ threadId: 1 });
    assert.ok(trace.body.stackFrames.length >= 1);
    return trace.body.stackFrames[0];
}

// Waits until `file` exists (a game says it got that far), for at most `ms`.
async function waitForFile(file, ms = 15000) {
    const deadline = Date.now() + ms;
    while (!fs.existsSync(file)) {
        if (Date.now() > deadline) throw new Error('the game never wrote ' + file);
        await new Promise((resolve) => setTimeout(resolve, 20));
    }
}

module.exports = { makeGame, startClient, endOf, end, exitsAfterDisconnect, topFrame, waitForFile };
