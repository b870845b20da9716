// A WebSocket server for the player's network tests (room and store), on 127.0.0.1 and a port
// the system picks. It prints "PORT <n>" first, then one JSON line per thing it sees: each
// connection with its number (from 0), request target and Authorization header, each text and
// binary message (binary as hex), each pong, and the end of a connection with its number.
// The test drives it with one JSON step per line on standard input; a step goes to the newest
// connection, or to connection "to" (its number) when given:
//   {"text": "..."} or {"json": {...}}: send a text message
//   {"binary": "<hex>"}: send a binary message
//   {"fragments": ["Hel", "lo"]}: send one text message in that many frames
//   {"text_hex": "c328"}: send those bytes as a text message (valid UTF-8 or not)
//   {"ping": "data"}: send a ping
//   {"close": 1000, "reason": "..."}: close the connection with that code and reason
//   {"terminate": true}: drop the connection without a close message
//   {"close_on_connect": true}: from now on drop every new connection at once
//   {"silent_upgrades": true}: from now on never answer an upgrade request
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

const sockets = [];
let dropOnConnect = false;
let silentUpgrades = false;
const wss = new wsModule.WebSocketServer({noServer: true});
server.on('upgrade', (request, socket, head) => {
    if (silentUpgrades) {
        report({event: 'upgrade_ignored', target: request.url});
        socket.on('error', () => {});
        return;  // the socket stays open, unanswered
    }
    wss.handleUpgrade(request, socket, head, (ws) => wss.emit('connection', ws, request));
});
wss.on('connection', (socket, request) => {
    const number = sockets.length;
    sockets.push(socket);
    report({
        event: 'connection',
        connection: number,
        target: request.url,
        authorization: request.headers['authorization'] || null,
    });
    if (dropOnConnect) {
        socket.terminate();
        return;
    }
    socket.on('message', (data, isBinary) => {
        if (isBinary)
            report({event: 'binary', connection: number, hex: Buffer.from(data).toString('hex')});
        else
            report({event: 'text', connection: number, data: data.toString()});
    });
    socket.on('pong', (data) => report({event: 'pong', connection: number, data: data.toString()}));
    socket.on('close', () => report({event: 'closed', connection: number}));
    socket.on('error', () => {});
});
server.on('tlsClientError', (err) => report({event: 'tls_error', message: String(err.message)}));

readline.createInterface({input: process.stdin}).on('line', (line) => {
    if (!line.trim()) return;
    const step = JSON.parse(line);
    if (step.close_on_connect) {
        dropOnConnect = true;
        return;
    }
    if (step.silent_upgrades) {
        silentUpgrades = true;
        return;
    }
    const socket = 'to' in step ? sockets[step.to] : sockets[sockets.length - 1];
    if (!socket) return;
    if ('text' in step) socket.send(step.text);
    if ('json' in step) socket.send(JSON.stringify(step.json));
    if ('binary' in step) socket.send(Buffer.from(step.binary, 'hex'));
    if ('text_hex' in step) socket.send(Buffer.from(step.text_hex, 'hex'), {binary: false});
    if ('fragments' in step) {
        step.fragments.forEach((part, i) =>
            socket.send(part, {binary: false, fin: i === step.fragments.length - 1}));
    }
    if ('ping' in step) socket.ping(step.ping);
    if ('close' in step) socket.close(step.close, step.reason || '');
    if ('terminate' in step) socket.terminate();
});
process.stdin.on('end', () => process.exit(0));

server.listen(0, '127.0.0.1', () => console.log('PORT ' + server.address().port));
