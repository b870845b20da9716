// An editor's debug session against `veltoplayer --dap`, with the protocol's own test client:
// breakpoints, evaluate, stepping over and into a SUB, continue, the entry stop, pausing and
// ending a running game, the end events and the exit after "disconnect".
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

const GAME = [
    'SUB BUMP',           // 1
    '  SCORE = SCORE + 5', // 2
    'END SUB',            // 3
    'SCORE = 10',         // 4
    'CALL BUMP()',        // 5
    'CALL BUMP()',        // 6
    'PRINT SCORE',        // 7
].join('\n') + '\n';

function makeGame() {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'velto-dap-'));
    fs.writeFileSync(path.join(folder, 'main.bas'), GAME);
    return folder;
}

function startClient(folder) {
    const client = new DebugClient(path.join(__dirname, 'run_dap.sh'), folder, 'velto');
    client.defaultTimeout = 20000;
    return client;
}

// Resolves with the exit code of the adapter process.
function exitOf(client) {
    return new Promise((resolve) => {
        const child = client._adapterProcess;
        if (child.exitCode !== null) resolve(child.exitCode);
        else child.on('exit', (code) => resolve(code));
    });
}

// Kills an adapter that is still running (a failed test); one that ended is left alone, as the
// client's own stop() would wait for a disconnect answer that never comes.
function end(client) {
    const child = client._adapterProcess;
    if (child && child.exitCode === null && child.signalCode === null) client.stopAdapter();
}

// The end of a session: "exited" with code 0, and the adapter leaves with 0 after "disconnect".
async function exitsAfterDisconnect(client, exited) {
    assert.deepStrictEqual((await exited).body, { exitCode: 0 });
    const exit = exitOf(client);
    await client.disconnectRequest();
    assert.strictEqual(await exit, 0);
}

async function topFrame(client) {
    const trace = await client.stackTraceRequest({ threadId: 1 });
    assert.ok(trace.body.stackFrames.length >= 1);
    return trace.body.stackFrames[0];
}

test('breakpoint, evaluate, next over a SUB, stepIn into it, continue to the end', async () => {
    const folder = makeGame();
    const main = path.join(folder, 'main.bas');
    const client = startClient(folder);
    await client.start();
    try {
        const initialized = client.waitForEvent('initialized');
        await client.initializeRequest();
        await initialized;
        const set = await client.setBreakpointsRequest({
            source: { path: main }, breakpoints: [{ line: 5 }] });
        assert.deepStrictEqual(set.body.breakpoints.map((b) => [b.id, b.verified, b.line]),
                               [[1, true, 5]]);
        await client.launchRequest({ program: main });
        let stopped = client.waitForEvent('stopped');
        await client.configurationDoneRequest();
        assert.deepStrictEqual((await stopped).body, {
            reason: 'breakpoint', threadId: 1, text: 'main.bas:5', allThreadsStopped: true });
        let frame = await topFrame(client);
        assert.strictEqual(frame.line, 5);
        assert.strictEqual(frame.source.name, 'main.bas');
        assert.strictEqual(fs.realpathSync(frame.source.path), fs.realpathSync(main));

        const found = await client.evaluateRequest({ expression: 'score' });
        assert.strictEqual(found.body.result, '10');
        await assert.rejects(client.evaluateRequest({ expression: 'nosuch' }),
                             /Variable 'NOSUCH' not found/);
        const threads = await client.threadsRequest();
        assert.ok(threads.body.threads.length >= 1);

        stopped = client.waitForEvent('stopped');
        await client.nextRequest({ threadId: 1 });
        assert.strictEqual((await stopped).body.reason, 'step');
        assert.strictEqual((await topFrame(client)).line, 6);
        assert.strictEqual((await client.evaluateRequest({ expression: 'SCORE' })).body.result,
                           '15');

        stopped = client.waitForEvent('stopped');
        await client.stepInRequest({ threadId: 1 });
        assert.strictEqual((await stopped).body.reason, 'step');
        frame = await topFrame(client);
        assert.strictEqual(frame.line, 2);
        assert.strictEqual(frame.name, 'BUMP');

        const continued = client.waitForEvent('continued');
        const output = client.assertOutput('stdout', '20');
        const terminated = client.waitForEvent('terminated');
        const exited = client.waitForEvent('exited');
        const response = await client.continueRequest({ threadId: 1 });
        assert.strictEqual(response.body.allThreadsContinued, true);
        assert.deepStrictEqual((await continued).body, { threadId: 1, allThreadsContinued: true });
        await output;
        await terminated;
        await exitsAfterDisconnect(client, exited);
    } finally {
        end(client);
        fs.rmSync(folder, { recursive: true, force: true });
    }
});

test('stopOnEntry stops before the first statement; terminate ends the game', async () => {
    const folder = makeGame();
    const main = path.join(folder, 'main.bas');
    const client = startClient(folder);
    await client.start();
    try {
        await client.initializeRequest();
        await client.launchRequest({ program: main, stopOnEntry: true });
        const stopped = client.waitForEvent('stopped');
        await client.configurationDoneRequest();
        assert.deepStrictEqual((await stopped).body, {
            reason: 'entry', description: 'Paused on entry', threadId: 1,
            allThreadsStopped: true });
        assert.strictEqual((await topFrame(client)).line, 1);
        const exited = client.waitForEvent('exited');
        await client.terminateRequest();
        await exitsAfterDisconnect(client, exited);
    } finally {
        end(client);
        fs.rmSync(folder, { recursive: true, force: true });
    }
});

test('pause stops a running game; disconnect ends it and the adapter', async () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'velto-dap-'));
    const main = path.join(folder, 'main.bas');
    fs.writeFileSync(main, 'DO\n  YIELD\nLOOP\n');
    const client = startClient(folder);
    await client.start();
    try {
        await client.initializeRequest();
        await client.launchRequest({ program: main });
        await client.configurationDoneRequest();
        const stopped = client.waitForEvent('stopped');
        await client.pauseRequest({ threadId: 1 });
        // The debugger names a stop it was asked for as it names a breakpoint's.
        assert.strictEqual((await stopped).body.reason, 'breakpoint');
        assert.ok([1, 2, 3].includes((await topFrame(client)).line));
        await client.continueRequest({ threadId: 1 });
        const exited = client.waitForEvent('exited');
        const exit = exitOf(client);
        await client.disconnectRequest();
        assert.deepStrictEqual((await exited).body, { exitCode: 0 });
        assert.strictEqual(await exit, 0);
    } finally {
        end(client);
        fs.rmSync(folder, { recursive: true, force: true });
    }
});
