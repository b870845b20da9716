// The editor going away ends the adapter and its game within a second, whatever the game is
// doing: stopped at a breakpoint, running a loop, or waiting in INPUT; on SIGTERM, SIGINT and
// SIGHUP, and when standard input is closed. With a display (VELTO_DAP_WINDOW set) the game
// draws first, so a window is open when the editor goes; the process ending takes it along.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { makeGame, startClient, endOf, end, waitForFile } = require('./dap_session');

const WINDOW = !!process.env.VELTO_DAP_WINDOW;

// Line 3 says the game got there; line 4 is where it is caught.
function game(waiting) {
    return [
        WINDOW ? 'SCREEN 320, 240' : 'X = 0',
        WINDOW ? 'CIRCLE (160, 120), 40, 2' : 'X = 1',
        'SAVETEXT "ready.txt", "1"',
        ...waiting,
    ];
}

const STATES = {
    paused: { lines: game(['X = 2', 'DO', '  YIELD', 'LOOP']), breakpoint: 4 },
    looping: { lines: game(['DO', '  X = X + 1', '  YIELD', 'LOOP']) },
    // Without a window the adapter's terminal has no line to give, so the INPUT case needs one.
    ...(WINDOW ? { in_input: { lines: game(['INPUT "Name"; N$', 'PRINT N$']) } } : {}),
};

const ENDINGS = {
    SIGTERM: (client) => client._adapterProcess.kill('SIGTERM'),
    SIGINT: (client) => client._adapterProcess.kill('SIGINT'),
    SIGHUP: (client) => client._adapterProcess.kill('SIGHUP'),
    'closed stdin': (client) => client._adapterProcess.stdin.end(),
};

for (const [state, { lines, breakpoint }] of Object.entries(STATES)) {
    for (const [ending, endIt] of Object.entries(ENDINGS)) {
        test(`${ending} while ${state.replace('_', ' ')} ends the adapter within a second`,
             async () => {
            const folder = makeGame(lines);
            const main = path.join(folder, 'main.bas');
            const client = startClient();
            await client.start();
            try {
                await client.initializeRequest();
                if (breakpoint)
                    await client.setBreakpointsRequest({
                        source: { path: main }, breakpoints: [{ line: breakpoint }] });
                await client.launchRequest({ program: main });
                const stopped = breakpoint ? client.waitForEvent('stopped') : null;
                await client.configurationDoneRequest();
                await waitForFile(path.join(folder, 'ready.txt'));
                if (stopped) assert.strictEqual((await stopped).body.reason, 'breakpoint');
                // Into the loop or the wait.
                await new Promise((resolve) => setTimeout(resolve, 200));
                const gone = endOf(client);
                const sent = Date.now();
                endIt(client);
                const { code, signal } = await gone;
                const took = Date.now() - sent;
                assert.ok(took < 1000, `still running ${took} ms after ${ending}`);
                if (ending === 'closed stdin') assert.deepStrictEqual({ code, signal },
                                                                      { code: 0, signal: null });
                else assert.strictEqual(signal, ending);
            } finally {
                end(client);
                fs.rmSync(folder, { recursive: true, force: true });
            }
        });
    }
}
