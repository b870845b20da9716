// An editor's debug session against `veltoplayer --dap`, with the protocol's own test client:
// breakpoints, evaluate, stepping over and into a SUB, continue, the entry stop, pausing and
// ending a running game, a runtime error as the editor sees it, launches of games that are not
// there, the end events and the exit after "disconnect".
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const {
    makeGame, startClient, endOf, end, exitsAfterDisconnect, topFrame,
} = require('./dap_session');

const GAME = [
    'SUB BUMP',           // 1
    '  SCORE = SCORE + 5', // 2
    'END SUB',            // 3
    'SCORE = 10',         // 4
    'CALL BUMP()',        // 5
    'CALL BUMP()',        // 6
    'PRINT SCORE',        // 7
];

test('breakpoint, evaluate, next over a SUB, stepIn into it, continue to the end', async () => {
    const folder = makeGame(GAME);
    const main = path.join(folder, 'main.bas');
    // The adapter given a folder on its command line runs the launched game all the same.
    const client = startClient({ folder });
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
    const folder = makeGame(GAME);
    const main = path.join(folder, 'main.bas');
    const client = startClient();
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
    const folder = makeGame(['DO', '  YIELD', 'LOOP']);
    const main = path.join(folder, 'main.bas');
    const client = startClient();
    await client.start();
    try {
        await client.initializeRequest();
        await client.launchRequest({ program: main });
        await client.configurationDoneRequest();
        const stopped = client.waitForEvent('stopped');
        await client.pauseRequest({ threadId: 1 });
        assert.strictEqual((await stopped).body.reason, 'pause');
        assert.ok([1, 2, 3].includes((await topFrame(client)).line));
        await client.continueRequest({ threadId: 1 });
        const exited = client.waitForEvent('exited');
        const gone = endOf(client);
        await client.disconnectRequest();
        assert.deepStrictEqual((await exited).body, { exitCode: 0 });
        assert.deepStrictEqual(await gone, { code: 0, signal: null });
    } finally {
        end(client);
        fs.rmSync(folder, { recursive: true, force: true });
    }
});

test('a runtime error reaches the editor before "terminated", and "exited" carries 1', async () => {
    const folder = makeGame(['DIM A(3) AS INTEGER', 'A(10) = 1', 'PRINT "never"']);
    const client = startClient();
    await client.start();
    try {
        const events = [];
        for (const name of ['output', 'terminated', 'exited'])
            client.on(name, (event) => events.push(event));
        const exited = client.waitForEvent('exited');
        await client.initializeRequest();
        await client.launchRequest({ program: path.join(folder, 'main.bas') });
        await client.configurationDoneRequest();
        await exited;
        const errors = events.filter((e) => e.event === 'output' && e.body.category === 'stderr');
        assert.strictEqual(errors.length, 1, JSON.stringify(events));
        const text = errors[0].body.output;
        assert.match(text, /Velto-tan here!/);
        assert.match(text, /line 2/);
        // The Markdown marks are gone, as on a terminal.
        assert.doesNotMatch(text, /\*\*|^## /m);
        assert.ok(text.endsWith('\n'));
        assert.deepStrictEqual(events.map((e) => e.event).filter((e) => e !== 'output'),
                               ['terminated', 'exited']);
        assert.ok(events.indexOf(errors[0]) < events.findIndex((e) => e.event === 'terminated'));
        assert.ok(!events.some((e) => e.body && e.body.output === 'never\n'));
        await exitsAfterDisconnect(client, exited, 1);
    } finally {
        end(client);
        fs.rmSync(folder, { recursive: true, force: true });
    }
});

test('a launch of a game that is not there is refused with the reason', async () => {
    const empty = makeGame([]);
    fs.rmSync(path.join(empty, 'main.bas'));
    const cases = [
        [{ program: 'x', gameDir: '/no/such/folder' },
         'Failed to change to game directory /no/such/folder: No such file or directory'],
        [{ program: path.join(empty, 'game.bas') }, 'No main.velto or main.bas found in ' + empty],
    ];
    try {
        for (const [args, message] of cases) {
            const client = startClient();
            await client.start();
            try {
                await client.initializeRequest();
                await assert.rejects(client.launchRequest(args), (error) => {
                    assert.strictEqual(error.message, message);
                    return true;
                });
                // The editor ends the session; the adapter has nothing to run.
                const gone = endOf(client);
                await client.disconnectRequest();
                assert.strictEqual((await gone).code, 1);
            } finally {
                end(client);
            }
        }
    } finally {
        fs.rmSync(empty, { recursive: true, force: true });
    }
});

test('a bare file name launches the game in the adapter\'s own folder', async () => {
    const folder = makeGame(['X = 41', 'X = X + 1', 'PRINT X']);
    const client = startClient({ cwd: folder });
    await client.start();
    try {
        await client.initializeRequest();
        await client.setBreakpointsRequest({ source: { path: 'main.bas' }, breakpoints: [{ line: 2 }] });
        await client.launchRequest({ program: 'main.bas' });
        const stopped = client.waitForEvent('stopped');
        await client.configurationDoneRequest();
        assert.strictEqual((await stopped).body.text, 'main.bas:2');
        assert.strictEqual((await client.evaluateRequest({ expression: 'X' })).body.result, '41');
        const output = client.assertOutput('stdout', '42');
        const exited = client.waitForEvent('exited');
        await client.continueRequest({ threadId: 1 });
        await output;
        await exitsAfterDisconnect(client, exited);
    } finally {
        end(client);
        fs.rmSync(folder, { recursive: true, force: true });
    }
});

test('initialize then disconnect, with no launch, is a clean session', async () => {
    const client = startClient();
    await client.start();
    try {
        const initialized = client.waitForEvent('initialized');
        await client.initializeRequest();
        await initialized;
        const gone = endOf(client);
        await client.disconnectRequest();
        assert.deepStrictEqual(await gone, { code: 0, signal: null });
    } finally {
        end(client);
    }
});
