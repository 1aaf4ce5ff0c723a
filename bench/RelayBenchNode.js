// The yardstick of RelayBench: a small relay on Node and Debian's "ws" doing the same routing
// as pelmorant-relay for one session (a room with a code, guests joined by it with their ids,
// guests' texts rewritten with "from" to the host and the admitted guests, the host's texts to its
// admitted guests or the one in "to", pictures to each guest one at a time until its "got", the
// newest waiting). Prints its port, then serves until it is killed.
'use strict';
const { WebSocketServer } = require('/usr/share/nodejs/ws');

const server = new WebSocketServer({ host: '127.0.0.1', port: 0, maxPayload: 8 * 1024 * 1024 });
let host = null;
const guests = new Map(); // id -> { socket, admitted, out, held }
let nextId = 1;

function sendPicture(guest, picture) {
  guest.out = true;
  guest.held = null;
  guest.socket.send(picture, { binary: true });
}

function fromHost(data, binary) {
  if (binary) {
    for (const guest of guests.values()) {
      if (!guest.admitted) continue;
      if (guest.out) guest.held = data; else sendPicture(guest, data);
    }
    return;
  }
  const text = data.toString();
  const message = JSON.parse(text);
  if (message.t === 'allow') {
    const guest = guests.get(message.to);
    if (!guest) return;
    guest.admitted = true;
    message.resume = 'token';
    guest.socket.send(JSON.stringify(message));
    return;
  }
  for (const [id, guest] of guests) {
    if (guest.admitted && (message.to === undefined || message.to === id)) guest.socket.send(text);
  }
}

function fromGuest(id, data, binary) {
  if (binary) return;
  const guest = guests.get(id);
  const message = JSON.parse(data.toString());
  if (message.t === 'got') {
    guest.out = false;
    if (guest.held) sendPicture(guest, guest.held);
    return;
  }
  const rewritten = { t: message.t, from: id };
  for (const [name, value] of Object.entries(message)) {
    if (name !== 't' && name !== 'from' && name !== 'to') rewritten[name] = value;
  }
  const text = JSON.stringify(rewritten);
  host.send(text);
  if (message.t === 'join') return;
  for (const [other, peer] of guests) {
    if (other !== id && peer.admitted) peer.socket.send(text);
  }
}

server.on('connection', (socket, request) => {
  if (request.url.startsWith('/ws/host')) {
    host = socket;
    socket.on('message', fromHost);
    socket.send(JSON.stringify({ t: 'room', code: 'BENCH2', link: 'http://127.0.0.1/join/BENCH2' }));
    return;
  }
  const id = nextId++;
  guests.set(id, { socket, admitted: false, out: false, held: null });
  socket.on('message', (data, binary) => fromGuest(id, data, binary));
  socket.on('close', () => guests.delete(id));
  socket.send(JSON.stringify({ t: 'you', id }));
});
server.on('listening', () => console.log('listening on port ' + server.address().port));
