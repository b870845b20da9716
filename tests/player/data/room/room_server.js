// A room server for the player's remote-mode tests, on 127.0.0.1 and a port the system picks.
// It prints "PORT <n>" first, then one JSON line per thing it sees: the connection with its
// request target, each text and binary message (binary as hex) and the end of the connection.
// The test drives it with one JSON step per line on standard input:
//   {"text": "..."} or {"json": {...}}: send a text message
//   {"binary": "<hex>"}: send a binary message
//   {"close": 1000}: close the connection with that code; {"terminate": true}: drop it
//   {"close_on_connect": true}: from now on drop every new connection at once
// Usage: node room_server.js [--tls <cert> <key>]
'use strict';

let wsModule;
for (const where of ['ws', '/usr/share/nodejs/ws']) {
    try {
        wsModule = require(where);
        break;
    } catch (e) {
    }
}
if (!wsModule) {
    console.log('NO_WS');
    process.exit(3);
}
const fs = require('fs');
const readline = require('readline');

const report = (record) => console.log(JSON.stringify(record));

let server;
const args = process.argv.slice(2);
if (args[0] === '--tls') {
    const https = require('https');
    server = https.createServer({cert: fs.readFileSync(args[1]), key: fs.readFileSync(args[2])});
} else {
    server = require('http').createServer();
}

let current = null;
let dropOnConnect = false;
const wss = new wsModule.WebSocketServer({server});
wss.on('connection', (socket, request) => {
    report({event: 'connection', target: request.url});
    if (dropOnConnect) {
        socket.terminate();
        return;
    }
    current = socket;
    socket.on('message', (data, isBinary) => {
        if (isBinary)
            report({event: 'binary', hex: Buffer.from(data).toString('hex')});
        else
            report({event: 'text', data: data.toString()});
    });
    socket.on('close', () => report({event: 'closed'}));
});
server.on('tlsClientError', (err) => report({event: 'tls_error', message: String(err.message)}));

readline.createInterface({input: process.stdin}).on('line', (line) => {
    if (!line.trim()) return;
    const step = JSON.parse(line);
    if (step.close_on_connect) {
        dropOnConnect = true;
        return;
    }
    if (!current) return;
    if ('text' in step) current.send(step.text);
    if ('json' in step) current.send(JSON.stringify(step.json));
    if ('binary' in step) current.send(Buffer.from(step.binary, 'hex'));
    if ('close' in step) current.close(step.close);
    if ('terminate' in step) current.terminate();
});
process.stdin.on('end', () => process.exit(0));

server.listen(0, '127.0.0.1', () => console.log('PORT ' + server.address().port));
